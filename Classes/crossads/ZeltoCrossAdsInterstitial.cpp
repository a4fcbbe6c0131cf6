/*
 * Both answers are constant, so no setup call is needed.
 */
#include "Classes/crossads/ZeltoCrossAdsInterstitial.h"

bool ZeltoCrossAdsInterstitial::isLoaded() { return false; }
bool ZeltoCrossAdsInterstitial::isShowingInterstitial() { return false; }
