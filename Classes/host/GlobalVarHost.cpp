// The host calls of GlobalVar: thin wrappers over the bridge functions and the host classes.
#include "Classes/host/AudioControl.h"
#include "Classes/host/backend/HostBackend.h"
#include "Classes/host/HostBridge.h"
#include "Classes/host/backend/UrlOpener.h"
#include "Classes/shell/GlobalVar.h"
#include "Classes/shell/KidsCategory.h"
#include "engine/scene/Director.h"
#include "zelto_settings/BuildSettings.h"

using namespace zelto::host;


// The leading :: selects the global bridge function, not a member or a zelto::host name spelled
// the same.
std::string GlobalVar::jniGetPackageName() { return ::getPackageName(); }
bool GlobalVar::jniHasInternet() { return ::isInternetAvailable(); }
std::string GlobalVar::jniGetDeviceModel() { return ::getDeviceModel(); }

std::string GlobalVar::jniGetDeviceOSVersion() {
    // Calls the back end directly with its own signature; with none installed the result is an
    // empty string.
    return callString(kCreativeWrapper, "getDeviceOSVersion", "()Ljava/lang/String;");
}

bool GlobalVar::jniIsTablet() { return ::isTablet(); }
void GlobalVar::jniOpenOtherApps(const std::string& packageName) { ::openOtherApps(packageName.c_str()); }

void GlobalVar::jniShareApp() {
    if (!KidsCategory::wayOutAllowed("shareText")) return;
    std::string text = zelto::settings::storeWebUrl() + "/store/apps/details?id=" + jniGetPackageName();
    callVoid(kCreativeWrapper, "shareText", "(Ljava/lang/String;)V", {text});
}

void GlobalVar::jniShowRate() { ::showRate(); }

// False also covers the case where no back end is installed.
bool GlobalVar::isHMSServiceAvailable() { return callBool(kCreativeWrapper, "isHMSServiceAvailable", "()Z"); }

void GlobalVar::jniShowUrl(const std::string& url) {
    if (KidsCategory::wayOutAllowed("openURL")) openUrlInBrowser(url);
}

void GlobalVar::jniExitApp() {
    // Audio is shut down before the director is told to end.
    audioEnd();
    eng::Director::getInstance()->end();
}
