#pragma once
// The promotion interstitial. Not shown in this game: never loaded, never showing.
class ZeltoCrossAdsInterstitial {
public:
    static bool isLoaded();
    static bool isShowingInterstitial();
};
