#include "Classes/host/HostBridge.h"

#include "Classes/host/backend/HostBackend.h"
#include "Classes/shell/KidsCategory.h"

using namespace zelto::host;

namespace {
constexpr const char* kV = "()V";
constexpr const char* kZ = "()Z";
constexpr const char* kI = "()I";
constexpr const char* kS = "()Ljava/lang/String;";
constexpr const char* kSV = "(Ljava/lang/String;)V";

// Building a std::string from a null pointer is undefined behaviour, so null is mapped to an empty
// string here.
std::string str(const char* s) { return s ? std::string(s) : std::string(); }
} // namespace

// The result is 0 when no back end is installed, so a caller that divides by it or waits on it
// must allow for that.
float hostGetSoundDuration(const std::string& path) {
    return callFloat(kCreativeWrapper, "getSoundDuration", "(Ljava/lang/String;)F", {path});
}

// This overload and the next stay outside the extern "C" block because two functions with the same
// name can't both have C linkage.
void hostAddParameter(const std::string& key, const std::string& value) {
    callVoid(kFirebaseWrapper, "addParameter", "(Ljava/lang/String;Ljava/lang/String;)V", {key, value});
}

void hostAddParameter(const std::string& key, int value) {
    callVoid(kFirebaseWrapper, "addParameter", "(Ljava/lang/String;I)V", {key, value});
}

extern "C" {

// C linkage keeps these names unmangled, so none of the functions in this block can be overloaded;
// a variant needs a name of its own.
void showBanner() { callVoid(kAdsWrapper, "showBanner", kV); }
void hideBanner() { callVoid(kAdsWrapper, "hideBanner", kV); }
void changeBannerToTop() { callVoid(kAdsWrapper, "changeBannerToTop", kV); }
void changeBannerToBottom() { callVoid(kAdsWrapper, "changeBannerToBottom", kV); }
void showInterstitial() { callVoid(kAdsWrapper, "showInterstitial", kV); }
void showCrossPromotion() { callVoid(kAdsWrapper, "showCrossPromotion", kV); }
void showInterstitialID() { callVoid(kAdsWrapper, "showInterstitialID", kV); }
void showInterstitialEN() { callVoid(kAdsWrapper, "showInterstitialEN", kV); }
void showInterstitialVideo() { callVoid(kAdsWrapper, "showInterstitialVideo", kV); }
// False means either that no video is available or that no back end answered.
bool isInterstitialVideoAvailable() { return callBool(kAdsWrapper, "isInterstitialVideoAvailable", kZ); }
bool isRewardVideoAvailable() { return callBool(kAdsWrapper, "isRewardVideoAvailable", kZ); }
void showRewardVideo() { callVoid(kAdsWrapper, "showRewardVideo", kV); }
void showCloseAds() { callVoid(kAdsWrapper, "showCloseAds", kV); }
void showCloseAdsMust() { callVoid(kAdsWrapper, "showCloseAdsMust", kV); }
bool isTriggeredAdsReady() { return callBool(kAdsWrapper, "isTriggeredAdsReady", kZ); }
void showTriggeredAds() { callVoid(kAdsWrapper, "showTriggeredAds", kV); }
// The host method names repeat those used with kAdsWrapper; just the class path sends these calls
// to a different wrapper.
void showBannerAdmob() { callVoid(kAdmobWrapper, "showBanner", kV); }
void hideBannerAdmob() { callVoid(kAdmobWrapper, "hideBanner", kV); }
void showInterstitialAdmob() { callVoid(kAdmobWrapper, "showInterstitial", kV); }
bool isBannerLoaded() { return callBool(kAdsWrapper, "isBannerLoaded", kZ); }

void logScreen(const char* screenName) { callVoid(kFirebaseWrapper, "logScreen", kSV, {str(screenName)}); }
void logEvent(const char* eventName) { callVoid(kFirebaseWrapper, "logEvent", kSV, {str(eventName)}); }
void logAction(const char* actionName) { callVoid(kFirebaseWrapper, "logAction", kSV, {str(actionName)}); }
void logScreenGA(const char* screenName) { callVoid(kGoogleAnalyticsWrapper, "logScreen", kSV, {str(screenName)}); }
// The host receives three strings in the order category, action, label. A null label still fills
// its place: ("menu", "open", nullptr) is sent as {"menu", "open", ""}, which keeps the argument
// count in step with the signature.
void logEventGA(const char* category, const char* action, const char* label) {
    callVoid(kGoogleAnalyticsWrapper, "logEvent", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
             {str(category), str(action), str(label)});
}

std::string getUUID() { return callString(kCreativeWrapper, "getUUID", kS); }
std::string getCountry() { return callString(kCreativeWrapper, "getCountry", kS); }
// The host method is named hasInternetAccess, unlike this function, so renaming one side must not
// be carried over to the other.
bool isInternetAvailable() { return callBool(kCreativeWrapper, "hasInternetAccess", kZ); }
std::string getPackageName() { return callString(kCreativeWrapper, "getPackageName", kS); }
std::string getDeviceBrand() { return callString(kCreativeWrapper, "getDeviceBrand", kS); }
std::string getDeviceModel() { return callString(kCreativeWrapper, "getDeviceModel", kS); }
std::string getDeviceSerial() { return callString(kCreativeWrapper, "getDeviceSerial", kS); }
bool isTablet() { return callBool(kCreativeWrapper, "isTablet", kZ); }
// Without a back end this is 0, which a comparison against a minimum level treats as a very old
// system.
int getVersionSDK() { return callInt(kCreativeWrapper, "getVersionSDK", kI); }
int getAvailableMemory() { return callInt(kCreativeWrapper, "getAvailableMemory", kI); }
int getDeviceCapabilityCode() { return callInt(kCreativeWrapper, "getDeviceCapabilityCode", kI); }
bool isAppInstalled(const char* packageName) {
    return callBool(kCreativeWrapper, "isAppInstalled", "(Ljava/lang/String;)Z", {str(packageName)});
}
// An empty result may mean an empty reply or no back end, so it can't be used to tell the two
// apart.
std::string getStringFromURL(const char* url) {
    return callString(kCreativeWrapper, "getStringFromURL", "(Ljava/lang/String;)Ljava/lang/String;", {str(url)});
}

void displayToast(const char* text) { callVoid(kCreativeWrapper, "displayToast", kSV, {str(text)}); }
void showMore() {
    if (KidsCategory::wayOutAllowed("showMore")) callVoid(kCreativeWrapper, "showMore", kV);
}
void showRate() {
    if (KidsCategory::wayOutAllowed("showRate")) callVoid(kCreativeWrapper, "showRate", kV);
}
void showMail(const char* address, const char* subject, const char* body) {
    if (!KidsCategory::wayOutAllowed("showMail")) return;
    callVoid(kCreativeWrapper, "showMail", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
             {str(address), str(subject), str(body)});
}
void openOtherApps(const char* packageName) {
    if (KidsCategory::wayOutAllowed("openOtherApp"))
        callVoid(kCreativeWrapper, "openOtherApp", kSV, {str(packageName)});
}
void shareFB(const char* text) {
    if (KidsCategory::wayOutAllowed("share")) callVoid(kFacebookWrapper, "share", kSV, {str(text)});
}
void loginFB() {
    if (KidsCategory::wayOutAllowed("login")) callVoid(kFacebookWrapper, "login", kV);
}
void showLoadingDialog() { callVoid(kCreativeWrapper, "showLoadingDialog", kV); }
void hideLoadingDialog() { callVoid(kCreativeWrapper, "hideLoadingDialog", kV); }
void clearAllNotification() { callVoid(kCreativeWrapper, "clearAllNotification", kV); }
void updateNotification(const char* title, const char* message, int delaySeconds) {
    callVoid(kCreativeWrapper, "updateNotification", "(Ljava/lang/String;Ljava/lang/String;I)V",
             {str(title), str(message), delaySeconds});
}
void showDialogUpdate() { callVoid(kCreativeWrapper, "showDialogUpdate", kV); }
void copyScreenshot(const char* path) { callVoid(kCreativeWrapper, "copyScreenshot", kSV, {str(path)}); }
void exitApp() { callVoid(kCreativeWrapper, "exitApp", kV); }

bool isGPGSignedIn() { return callBool(kGPGWrapper, "isSignedIn", kZ); }
void GPGOpenLeaderboard(const char* leaderboardId) {
    if (!KidsCategory::wayOutAllowed("openLeaderboard")) return;
    callVoid(kGPGWrapper, "openLeaderboard", kSV, {str(leaderboardId)});
}
void GPGSubmitScore(const char* leaderboardId, int score) {
    callVoid(kGPGWrapper, "submitScore", "(Ljava/lang/String;I)V", {str(leaderboardId), score});
}
std::string GPGGetPlayerName() { return callString(kGPGWrapper, "getPlayerName", kS); }
bool GPGIsScoreLoaded() { return callBool(kGPGWrapper, "isScoreLoaded", kZ); }
int GPGGetScore() { return callInt(kGPGWrapper, "getScore", kI); }

} // extern "C"
