package com.zeltostudio.library;

import com.zeltostudio.wrapper.CreativeWrapper;

// Test stand-in for the ad wrapper.
public class AdsWrapper {
    static void record(String method) {
        synchronized (CreativeWrapper.class) {
            CreativeWrapper.add("AdsWrapper." + method + "()");
        }
    }

    public static void showBanner() { record("showBanner"); }
    public static void hideBanner() { record("hideBanner"); }
    public static void changeBannerToTop() { record("changeBannerToTop"); }
    public static void changeBannerToBottom() { record("changeBannerToBottom"); }
    public static void showInterstitial() { record("showInterstitial"); }
    public static void showCrossPromotion() { record("showCrossPromotion"); }
    public static void showInterstitialID() { record("showInterstitialID"); }
    public static void showInterstitialEN() { record("showInterstitialEN"); }
    public static void showInterstitialVideo() { record("showInterstitialVideo"); }
    public static boolean isInterstitialVideoAvailable() { record("isInterstitialVideoAvailable"); return true; }
    public static boolean isRewardVideoAvailable() { record("isRewardVideoAvailable"); return false; }
    public static void showRewardVideo() { record("showRewardVideo"); }
    public static void showCloseAds() { record("showCloseAds"); }
    public static void showCloseAdsMust() { record("showCloseAdsMust"); }
    public static boolean isTriggeredAdsReady() { record("isTriggeredAdsReady"); return true; }
    public static void showTriggeredAds() { record("showTriggeredAds"); }
    public static boolean isBannerLoaded() { record("isBannerLoaded"); return true; }
}
