/*
 * Declares a static facade that pairs a save and a load for strings, ints, bools and floats.
 * Callers pick the method matching the stored type and supply a default with each load; no
 * instance is needed.
 */
#pragma once
// Typed key-value store of the game over the engine's user-defaults store.
#include <string>

class ZeltoUserData {
public:
    static void init();
    static void SaveStringData(const std::string& key, const std::string& value);
    static void SaveIntData(const std::string& key, int value);
    static void SaveBoolData(const std::string& key, bool value);
    static void SaveFloatData(const std::string& key, float value);
    static std::string LoadStringData(const std::string& key, const std::string& defaultValue);
    static int LoadIntData(const std::string& key, int defaultValue);
    static bool LoadBoolData(const std::string& key, bool defaultValue);
    static float LoadFloatData(const std::string& key, float defaultValue);
};
