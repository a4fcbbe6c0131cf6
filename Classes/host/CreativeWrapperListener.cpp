/*
 * Turns host reports into engine actions: pause and resume switch the frame loop and the audio
 * together, and a copied screenshot is logged, then shown in a box if there is a window.
 */
#include "Classes/host/CreativeWrapperListener.h"

#include "Classes/host/AudioControl.h"
#include "Classes/host/backend/HostBackend.h"
#include "engine/base/Log.h"
#include "engine/platform/PlatformServices.h"
#include "engine/scene/Director.h"

void CreativeWrapperListener::install() {
    // The handlers are passed by position, so their order must match the listener's fields.
    zelto::host::setHostListener({&onAppPaused, &onAppResumed, &onCopyFileToSDSuccess});
}

void CreativeWrapperListener::onAppPaused() {
    eng::Director::getInstance()->stopAnimation();
    zelto::host::audioPauseAll();
}

void CreativeWrapperListener::onAppResumed() {
    eng::Director::getInstance()->startAnimation();
    zelto::host::audioResumeAll();
}

void CreativeWrapperListener::onCopyFileToSDSuccess(const std::string& path) {
    eng::log("ZELTOLOG | %s: %s", kScreenshotTitle, path.c_str());
    if (eng::platformHasWindow()) eng::showMessageBox(kScreenshotTitle, path);
}
