#pragma once
// The desktop host: answers the host calls from settings instead of a phone. Device and app
// facts and the network state come from settings; sound durations are measured from the OGG
// files; sharing, rating and opening another app open a web address (in a window) and are
// recorded; analytics events are appended as JSON lines to "analytics.jsonl" in the writable
// folder and kept for the automation interface.
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Classes/host/backend/HostBackend.h"

namespace zelto::desktop {

struct DesktopHostSettings {
    std::string packageName = "com.zeltostudio.robot";
    std::string version = "1.0.0";
    std::string deviceModel = "Desktop";
    std::string osVersion = "Desktop";
    std::string languageCode = "EN";
    bool tablet = false;
    bool hmsAvailable = false;
    int capabilityCode = 0;
    bool networkUp = true;
};

// Settings keys: package_name, version, device_model, os_version, language, tablet, hms,
// capability, network. Lines are "key=value"; blank lines and lines starting with '#' are
// skipped; booleans are true/false/1/0/yes/no/on/off. Unknown keys and bad values are logged
// and leave the setting as it was.
void applySettingsText(const std::string& text, DesktopHostSettings& s);
// False when the file cannot be read (the settings stay as they were).
bool loadSettingsFile(const std::string& path, DesktopHostSettings& s);
// Environment overrides: ZELTO_HOST_ followed by the key in capitals (ZELTO_HOST_NETWORK=0).
void applyEnvironment(DesktopHostSettings& s);

struct AnalyticsRecord {
    std::string event;
    std::vector<std::pair<std::string, zelto::host::HostArg>> params;
};

// One event as a JSON line (no newline): {"event":"v4_x","params":[["key","value"],["n",3]]}.
std::string analyticsJsonLine(const AnalyticsRecord& r);

class DesktopHost : public zelto::host::HostBackend {
public:
    // analyticsPath: where events are appended; "" keeps them in memory only.
    explicit DesktopHost(DesktopHostSettings settings, std::string analyticsPath = "");

    void callVoid(const std::string& cls, const std::string& method, const std::string& sig,
                  const zelto::host::HostArgs& args) override;
    bool callBool(const std::string& cls, const std::string& method, const std::string& sig,
                  const zelto::host::HostArgs& args) override;
    int callInt(const std::string& cls, const std::string& method, const std::string& sig,
                const zelto::host::HostArgs& args) override;
    float callFloat(const std::string& cls, const std::string& method, const std::string& sig,
                    const zelto::host::HostArgs& args) override;
    std::string callString(const std::string& cls, const std::string& method, const std::string& sig,
                           const zelto::host::HostArgs& args) override;

    // Events sent since the previous take, oldest first.
    std::vector<AnalyticsRecord> takeAnalytics();
    const DesktopHostSettings& settings() const { return settings_; }
    void setNetworkUp(bool up);
    const std::string& analyticsPath() const { return analyticsPath_; }

    // Seconds of an OGG Vorbis file read through the engine's file utilities (so encrypted
    // sounds work); 0 when it is missing or not Vorbis.
    static float measureOggDuration(const std::string& path);
    // The store page of a package: the store address + "/store/apps/details?id=" + package.
    static std::string storePageFor(const std::string& packageName);

private:
    void unanswered(const std::string& cls, const std::string& method, const std::string& sig);

    std::mutex mutex_;
    DesktopHostSettings settings_;
    std::string analyticsPath_;
    AnalyticsRecord pending_;
    std::vector<AnalyticsRecord> events_;
    std::set<std::string> reported_;
};

// Reads the settings (the writable folder's "host_settings.txt" when present, then
// `settingsFile` when given, then the environment), reports the version to the engine, and
// installs a DesktopHost writing to the writable folder's "analytics.jsonl". The bridge owns it.
DesktopHost* installDesktopHost(const std::string& settingsFile = "");

} // namespace zelto::desktop
