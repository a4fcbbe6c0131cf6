#pragma once
#include <cstdint>
#include <optional>
#include <string>

struct AppOptions {
    std::string dataDir;
    std::string assetsDir;
    std::string package; // an APK-format package whose assets/ are the packaged assets
    int frameWidth = 1280, frameHeight = 720;
    std::optional<uint32_t> seed;
    bool headless = false;
    bool window = false;
    bool automation = false;
    bool realtime = false;
    int frames = -1;
    std::string screenshot;
    std::string hostSettings;
    std::string serviceBase;
    std::string expectScene;
};

// Parses the command line; on a bad option prints the usage to stderr and returns false.
bool parseOptions(int argc, char** argv, AppOptions& out, std::string& error);
const char* usageText();
