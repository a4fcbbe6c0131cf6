/*
 * Shows a web page and decides, address by address, what the page may load itself. Before the
 * first page has finished, web addresses load inside the view; afterwards a new one goes to the
 * browser, directly or behind the parental gate, and the scene is replaced by a fresh copy of
 * itself. leaving_ is shared by these paths: once it is set, further requests are refused and
 * exit() does nothing, so the scene is left once.
 */
#include "Classes/frames/TKB0700_SceneMore.h"

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/dialogs/TKB0700_DialogParentalGate.h"
#include "Classes/gui/ZeltoGUI.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/GlobalVar.h"
#include "Classes/shell/KidsCategory.h"
#include "Classes/shell/ServiceAddress.h"
#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/web/WebView.h"

using namespace eng;

Scene* TKB0700_SceneMore::scene() { return sceneWith<TKB0700_SceneMore>(); }

TKB0700_SceneMore* TKB0700_SceneMore::create() {
    return createWithPrefix<TKB0700_SceneMore>("TKB0700_SceneMore/");
}

bool TKB0700_SceneMore::init() {
    if (!initScene(SceneId::More, false, true)) return false;
    pageLoaded = false;
    addGroundAndLoader();

    const std::string page = ServiceAddress::brandPage();
    exitAddress = ServiceAddress::moreAppsExit();
    // With no page set the address stays empty instead of becoming a bare "?lang=en".
    address = page.empty() ? "" : page + (GlobalVar::language != LANG_IN ? "?lang=en" : "?lang=id");

    if (address.empty()) log("TKB0700_SceneMore: no brand page is set in this build");
    const Size visible = Director::getInstance()->getVisibleSize();
    addWebView(Vec2(visible.width / 2, visible.height / 2), visible, address);
    return true;
}

void TKB0700_SceneMore::onEnter() {
    eng::Layer::onEnter();
    ZeltoAudio::playOtherGameThemeIfSilent();
    if (ZeltoGUI::shouldShowTransition) {
        ZeltoGUI::_callback = nullptr;
        ZeltoGUI::showTransitionOut(this);
    } else {
        EventDispatcher::instance().setEnabled(true);
    }
}

bool TKB0700_SceneMore::isExit(const std::string& url) const {
    // An empty exitAddress must be ruled out first: find("") matches at position 0, so every
    // address would count as the exit.
    return !exitAddress.empty() && url.find(exitAddress) != std::string::npos;
}

bool TKB0700_SceneMore::shouldStartLoading(const std::string& url) {
    if (leaving_) return false;
    if (isExit(url)) {
        exit();
        return false;
    }
    if (ServiceAddress::hostOf(url).empty()) return false; // only web addresses
    // Covers redirects too: until didFinishLoading() sets pageLoaded, a further web address still
    // loads in the view.
    if (!pageLoaded) {
        showLoading();
        return true;
    }
    if (!KidsCategory::enabled()) {
        GlobalVar::jniShowUrl(url);
        SceneFlow::replaceWith(SceneId::More);
        leaving_ = true;
        return false;
    }
    // The maker's other apps leave the game: only through the parental gate, the page hidden
    // while the gate asks (the web view lies over the scene). One gate at a time.
    if (ZeltoGUI::CURR_DIALOG == DLG_PARENTAL_GATE) return false;
    if (webView) webView->setVisible(false);
    auto showPage = eng::whileAlive(this, [this] {
        // Once leaving_ is set the page stays hidden, as the scene is on its way out.
        if (!leaving_ && webView) webView->setVisible(true);
    });
    // url is captured by value, since the gate may answer after this call has returned.
    TKB0700_DialogParentalGate::guardWayOut(
        this,
        eng::whileAlive(this,
                        [this, url] {
                            GlobalVar::jniShowUrl(url);
                            if (leaving_) return;
                            leaving_ = true;
                            SceneFlow::replaceWith(SceneId::More);
                        }),
        showPage);
    return false;
}

void TKB0700_SceneMore::didFinishLoading(const std::string& url) {
    if (isExit(url)) {
        exit();
        return;
    }
    pageLoaded = true;
    showPage();
}

void TKB0700_SceneMore::exit() {
    if (leaving_) return;
    leaving_ = true;
    ZeltoAudio::playEffect("sfx/touch");
    // The web view lies over the scene, so it has to go before the curtain is drawn or it would
    // cover it.
    dropWebView();
    stopAllActions();
    GlobalVar::layerCleanup(this);
    ZeltoAudio::stopAllEffects();
    ZeltoAudio::stopBackgroundMusic();
    // Captures nothing of the scene, so it does not depend on this object when it is called.
    ZeltoGUI::_callback = [] { SceneFlow::leave(SceneId::More, 0); };
    ZeltoGUI::showTransitionIn(this, false);
}

void TKB0700_SceneMore::onKeyReleased(KeyCode code, Event*) {
    // With the parental gate open the back key is the gate's.
    if (code == KeyCode::KEY_BACK && ZeltoGUI::CURR_DIALOG != DLG_PARENTAL_GATE) exit();
}

void TKB0700_SceneMore::describeMembers(SceneMembers& out) const {
    ZeltoScene::describeMembers(out);
    out.add("pageLoaded", pageLoaded);
    out.add("address", address);
    out.add("leaving", leaving_);
}
