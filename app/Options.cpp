/*
 * Holds the usage text and turns the command line into an AppOptions. parseOptions walks the
 * arguments once, storing each option as it is met, and then checks the one pair that excludes
 * each other. It prints nothing: the reason goes into error, and the caller chooses the stream and
 * the exit status.
 */
#include "app/Options.h"

#include <cstdlib>
#include <cstring>

// Returns a string literal, so the caller must not free it; the text ends with its own line break.
const char* usageText() {
    return "usage: lorvik-botanza [options]\n"
           "  --data-dir DIR     writable folder (default: ~/.local/share/lorvik-botanza)\n"
           "  --assets DIR       packaged assets folder (default: the build's assets)\n"
           "  --package FILE     packaged assets read from an APK-format package's assets/\n"
           "                     (the build makes lorvik-botanza.apk)\n"
           "  --frame WxH        device screen size in pixels (default 1280x720)\n"
           "  --seed N           seed of the shared random engine\n"
           "  --headless         no window; frames are stepped at 1/60 s\n"
           "  --window           a window (with --automation)\n"
           "  --frames N         stop after N frames\n"
           "  --realtime         headless frames at the real rate (background work keeps pace)\n"
           "  --screenshot PATH  write a PNG of the last frame\n"
           "  --host-settings F  desktop host settings file (key=value lines)\n"
           "  --service-base URL point the web services at a loopback test server\n"
           "  --automation       JSON commands on stdin, one reply per line on stdout\n"
           "  --expect-scene C   exit with status 3 unless the run ends on scene class C,\n"
           "                     open and taking input (no dialog, not frozen)\n";
}

// A false return with an empty error means help was asked for, so error must be empty on entry or
// cleared, as the help branch does. After a false return o may be partly filled.
bool parseOptions(int argc, char** argv, AppOptions& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Captures i by reference and moves it on, so the loop does not see the value as an
        // option. The next word is taken as it stands: "--frames -5" reaches the range test below
        // and is refused there.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = "missing value for " + a;
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--data-dir") {
            if (!value(o.dataDir)) return false;
        } else if (a == "--assets") {
            if (!value(o.assetsDir)) return false;
        } else if (a == "--package") {
            if (!value(o.package)) return false;
        } else if (a == "--frame") {
            if (!value(v)) return false;
            int w = 0, h = 0;
            // Both numbers must be read: "1280x720" gives 2, "1280" gives 1 and is refused. The
            // locals keep o unchanged until the size has passed.
            if (std::sscanf(v.c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0 || w > 16384 || h > 16384) {
                error = "bad --frame value: " + v;
                return false;
            }
            o.frameWidth = w;
            o.frameHeight = h;
        } else if (a == "--seed") {
            if (!value(v)) return false;
            char* end = nullptr;
            unsigned long s = std::strtoul(v.c_str(), &end, 10);
            // The end pointer must have reached the end of the text, so "12a" is refused.
            if (!end || *end) {
                error = "bad --seed value: " + v;
                return false;
            }
            o.seed = static_cast<uint32_t>(s);
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--realtime") {
            o.realtime = true;
        } else if (a == "--window") {
            o.window = true;
        } else if (a == "--frames") {
            if (!value(v)) return false;
            o.frames = std::atoi(v.c_str());
            // Zero is allowed; the default of -1 stands for no limit given.
            if (o.frames < 0) {
                error = "bad --frames value: " + v;
                return false;
            }
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return false;
        } else if (a == "--host-settings") {
            if (!value(o.hostSettings)) return false;
        } else if (a == "--service-base") {
            if (!value(o.serviceBase)) return false;
        } else if (a == "--expect-scene") {
            if (!value(o.expectScene)) return false;
        } else if (a == "--automation") {
            o.automation = true;
        } else if (a == "--help" || a == "-h") {
            // The empty error is what tells help from a mistake.
            error = "";
            return false;
        } else {
            error = "unknown option: " + a;
            return false;
        }
    }
    // Tested after the loop, so the order of the two options does not matter.
    if (!o.assetsDir.empty() && !o.package.empty()) {
        error = "--assets and --package both name the packaged assets: give one";
        return false;
    }
    return true;
}
