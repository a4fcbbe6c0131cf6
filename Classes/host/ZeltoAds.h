#pragma once
// The ad facade: scenes hand it requests and never wait for an answer; each request goes to the
// host's ad wrappers through the bridge.
class ZeltoAds {
public:
    static void hideBanner();
    static void showBanner();
    static void changeBannerToTop();
    static void changeBannerToBottom();
    static void showInterstitial();
    static void showAppOpenAdIfReady();
};
