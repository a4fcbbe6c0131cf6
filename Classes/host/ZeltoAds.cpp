#include "Classes/host/ZeltoAds.h"

#include "Classes/host/backend/HostBackend.h"
#include "Classes/host/HostBridge.h"

void ZeltoAds::hideBanner() { ::hideBanner(); }
void ZeltoAds::showBanner() { ::showBanner(); }
void ZeltoAds::changeBannerToTop() { ::changeBannerToTop(); }
void ZeltoAds::changeBannerToBottom() { ::changeBannerToBottom(); }
void ZeltoAds::showInterstitial() { ::showInterstitial(); }

// The app-open ad has no bridge function of its own: its wrapper shows the ad only when one
// has been loaded, so asking is always safe.
void ZeltoAds::showAppOpenAdIfReady() {
    zelto::host::callVoid(zelto::host::kAppOpenAdWrapper, "showAdIfAvailable", "()V");
}
