#pragma once
// Support for the exit dialog with promotion: whether its picture for the current language is
// there, and the flag the robot menu sets and clears.
class ZeltoCrossAdsDialog {
public:
    static bool shouldShowExitAds;
    // The flag back to its launch value.
    static void reset();
    // The picture of "exit_ads_en" in English, of "exit_ads_id" otherwise.
    static bool isExitAdsLoaded();
};
