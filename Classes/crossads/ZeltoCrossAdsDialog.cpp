/*
 * Asks the cross-promotion client whether the exit picture for the current language is usable, and
 * holds a flag that starts false.
 */
#include "Classes/crossads/ZeltoCrossAdsDialog.h"

#include "Classes/crossads/ZeltoCrossAds.h"
#include "Classes/shell/GlobalVar.h"

bool ZeltoCrossAdsDialog::shouldShowExitAds = false;

void ZeltoCrossAdsDialog::reset() { shouldShowExitAds = false; }

bool ZeltoCrossAdsDialog::isExitAdsLoaded() {
    return ZeltoCrossAds::isLoaded(GlobalVar::language == LANG_EN ? "exit_ads_en" : "exit_ads_id");
}
