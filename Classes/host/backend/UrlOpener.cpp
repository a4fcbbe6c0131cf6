/*
 * Checks an address, opens it when the platform has a window, and logs the request whatever the
 * outcome. The check comes first, so a refused address never reaches the system.
 */
#include "Classes/host/backend/UrlOpener.h"

#include <cctype>

#include "Classes/host/backend/HostCallLog.h"
#include "engine/base/Log.h"
#include "engine/platform/PlatformServices.h"

namespace zelto::host {
namespace {
// The prefix must be lower case, since only the characters of s are lowered. The cast matters
// because tolower is undefined for negative char values.
bool startsWithNoCase(const std::string& s, const char* prefix) {
    size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= s.size()) return false;
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    }
    return true;
}
} // namespace

bool isWebAddress(const std::string& url) {
    if (!startsWithNoCase(url, "http://") && !startsWithNoCase(url, "https://")) return false;
    for (unsigned char c : url)
        if (c < 0x21 || c == 0x7f) return false;  // no spaces or control characters
    return true;
}

void openUrlInBrowser(const std::string& url) {
    std::string result;
    if (!isWebAddress(url)) {
        eng::log("ZELTOLOG | open address refused (not a web address)");
        result = "refused";
    } else if (eng::platformHasWindow()) {
        std::string error;
        // A failed opening is recorded as "failed", and the error text goes to the engine log
        // only.
        result = eng::openUrl(url, &error) ? "opened" : "failed";
        if (result == "failed") eng::log("ZELTOLOG | open address failed: %s", error.c_str());
    } else {
        result = "recorded";
    }
    HostCallLog::record({"system", "openURL", "", {url}, result});
}

} // namespace zelto::host
