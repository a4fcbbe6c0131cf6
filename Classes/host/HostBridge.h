#pragma once
// The exported C-linkage bridge functions, each calling one static method of a host class, and
// the host calls the audio manager and analytics make. String arguments are UTF-8; a null
// argument is passed as an empty string.
#include <string>

#include "Classes/host/backend/HostBackend.h"

#define ZELTO_EXPORT __attribute__((visibility("default")))


// The host's "getSoundDuration" for the audio manager: seconds, 0 when the host cannot tell.
float hostGetSoundDuration(const std::string& path);
// The host analytics wrapper's "addParameter" (text and number forms).
void hostAddParameter(const std::string& key, const std::string& value);
void hostAddParameter(const std::string& key, int value);

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif

extern "C" {
// Ads.
ZELTO_EXPORT void showBanner();
ZELTO_EXPORT void hideBanner();
ZELTO_EXPORT void changeBannerToTop();
ZELTO_EXPORT void changeBannerToBottom();
ZELTO_EXPORT void showInterstitial();
ZELTO_EXPORT void showCrossPromotion();
ZELTO_EXPORT void showInterstitialID();
ZELTO_EXPORT void showInterstitialEN();
ZELTO_EXPORT void showInterstitialVideo();
ZELTO_EXPORT bool isInterstitialVideoAvailable();
ZELTO_EXPORT bool isRewardVideoAvailable();
ZELTO_EXPORT void showRewardVideo();
ZELTO_EXPORT void showCloseAds();
ZELTO_EXPORT void showCloseAdsMust();
ZELTO_EXPORT bool isTriggeredAdsReady();
ZELTO_EXPORT void showTriggeredAds();
ZELTO_EXPORT void showBannerAdmob();
ZELTO_EXPORT void hideBannerAdmob();
ZELTO_EXPORT void showInterstitialAdmob();
ZELTO_EXPORT bool isBannerLoaded();
// Analytics.
ZELTO_EXPORT void logScreen(const char* screenName);
ZELTO_EXPORT void logEvent(const char* eventName);
ZELTO_EXPORT void logAction(const char* actionName);
ZELTO_EXPORT void logScreenGA(const char* screenName);
ZELTO_EXPORT void logEventGA(const char* category, const char* action, const char* label);
// Device, app and network facts.
ZELTO_EXPORT std::string getUUID();
ZELTO_EXPORT std::string getCountry();
ZELTO_EXPORT bool isInternetAvailable();
ZELTO_EXPORT std::string getPackageName();
ZELTO_EXPORT std::string getDeviceBrand();
ZELTO_EXPORT std::string getDeviceModel();
ZELTO_EXPORT std::string getDeviceSerial();
ZELTO_EXPORT bool isTablet();
ZELTO_EXPORT int getVersionSDK();
ZELTO_EXPORT int getAvailableMemory();
ZELTO_EXPORT int getDeviceCapabilityCode();
ZELTO_EXPORT bool isAppInstalled(const char* packageName);
ZELTO_EXPORT std::string getStringFromURL(const char* url);
// Host user interface.
ZELTO_EXPORT void displayToast(const char* text);
ZELTO_EXPORT void showMore();
ZELTO_EXPORT void showRate();
ZELTO_EXPORT void showMail(const char* address, const char* subject, const char* body);
ZELTO_EXPORT void openOtherApps(const char* packageName);
ZELTO_EXPORT void shareFB(const char* text);
ZELTO_EXPORT void loginFB();
ZELTO_EXPORT void showLoadingDialog();
ZELTO_EXPORT void hideLoadingDialog();
ZELTO_EXPORT void clearAllNotification();
ZELTO_EXPORT void updateNotification(const char* title, const char* message, int delaySeconds);
ZELTO_EXPORT void showDialogUpdate();
ZELTO_EXPORT void copyScreenshot(const char* path);
ZELTO_EXPORT void exitApp();
// Play games services.
ZELTO_EXPORT bool isGPGSignedIn();
ZELTO_EXPORT void GPGOpenLeaderboard(const char* leaderboardId);
ZELTO_EXPORT void GPGSubmitScore(const char* leaderboardId, int score);
ZELTO_EXPORT std::string GPGGetPlayerName();
ZELTO_EXPORT bool GPGIsScoreLoaded();
ZELTO_EXPORT int GPGGetScore();
}

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
