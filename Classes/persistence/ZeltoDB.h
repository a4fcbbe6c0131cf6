#pragma once
// The child's experience points, kept in the user-data store.
#include <string>

class ZeltoDB {
public:
    static void addUserXP(int amount);
    static void setUserXP(int value);
    static int getUserXP();
    static std::string getUserXPStr();
};
