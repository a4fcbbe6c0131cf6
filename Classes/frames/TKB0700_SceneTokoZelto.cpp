/*
 * Shows this app's page of the merchandise store in a web view under a header with close and
 * reload buttons. init() builds the address and starts the load; each address the view then asks
 * for passes through shouldStartLoading(), which lets it load, refuses it or sends it to
 * openInBrowser(). didFinishLoading() reveals the page and sets the two flags that the address
 * filter and the back key depend on. The ways out set frozen first and return if it is already
 * set, so the scene is left only once.
 */
#include "Classes/frames/TKB0700_SceneTokoZelto.h"

#include <cstdio>

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/dialogs/TKB0700_DialogParentalGate.h"
#include "Classes/gui/ZeltoGUI.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/GlobalVar.h"
#include "Classes/shell/KidsCategory.h"
#include "Classes/shell/ServiceAddress.h"
#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionTransform.h"
#include "engine/base/Log.h"
#include "engine/platform/PlatformServices.h"
#include "engine/scene/Director.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/Sprite.h"
#include "engine/web/WebView.h"

using namespace eng;

namespace {

// Package names are letters, digits, "_" and "."; anything else a host might hand over is
// percent-encoded so it cannot change the address's structure.
std::string pathSafe(const std::string& s) {
    // Works byte by byte: "a b/c" becomes "a%20b%2Fc", while letters, digits, "_", "." and "-"
    // pass unchanged.
    std::string out;
    // unsigned matters: as a negative char, a byte such as 0xC3 would be widened with its sign and
    // print as more than two hex digits.
    for (unsigned char c : s) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
            c == '-') {
            out += static_cast<char>(c);
        } else {
            // Exactly "%", two hex digits and the closing zero.
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

// Four squeezes of 0.1 s each, starting with (x, y), alternating.
FiniteTimeAction* squeezes(float x, float y) {
    return Sequence::create(ScaleTo::create(0.1f, x, y), ScaleTo::create(0.1f, y, x), ScaleTo::create(0.1f, x, y));
}

// Brings a node to scale 1 from wherever it is: from 0 when a button first appears, from a
// squeezed shape later in the loop.
FiniteTimeAction* popIn() { return EaseElasticOut::create(ScaleTo::create(0.5f, 1.0f), 0.3f); }

} // namespace

Scene* TKB0700_SceneTokoZelto::scene() { return sceneWith<TKB0700_SceneTokoZelto>(); }

TKB0700_SceneTokoZelto* TKB0700_SceneTokoZelto::create() {
    return createWithPrefix<TKB0700_SceneTokoZelto>("TKB0700_SceneTokoZelto/");
}

std::string TKB0700_SceneTokoZelto::storeAddress(const std::string& base, const std::string& packageName,
                                                 int language) {
    std::string a = base;
    // The empty test has to come first, since back() on an empty string is undefined. A base of
    // "shop" or "shop/" with package "a.b" and LANG_IN gives "shop/a.b/android?lang=id" either
    // way.
    if (!a.empty() && a.back() != '/') a += '/';
    return a + pathSafe(packageName) + "/android" + (language != LANG_IN ? "?lang=en" : "?lang=id");
}

bool TKB0700_SceneTokoZelto::isStoreAddress(const std::string& url) {
    return ServiceAddress::hostWithinDomain(url, ServiceAddress::storeDomain());
}

bool TKB0700_SceneTokoZelto::init() {
    // The web view and the two buttons take the touches: no touch listener of the scene's own.
    if (!initScene(SceneId::TokoZelto, false, true)) return false;
    // Reset before addWebView() starts a load, because the page handlers read these flags.
    frozen = false;
    pageLoaded = false;
    const float rx = GlobalVar::relativeSize.x;
    const Size visible = Director::getInstance()->getVisibleSize();

    addGroundAndLoader();

    if (Sprite* header = ZeltoRes::createSprite("internal/ZeltoStore/ID_HeaderStore.png")) {
        header->setName("header");
        header->setPosition(512 + rx, 698);
        addChild(header, 4);
    }

    address = storeAddress(ServiceAddress::merchStore(), GlobalVar::jniGetPackageName(), GlobalVar::language);

    // Centred at 321.5 with a height of 643, the view covers y from 0 to 643 and leaves the strip
    // above free for the header and buttons, which it would otherwise cover.
    addWebView(Vec2(512 + rx, 321.5f), Size(visible.width, 643), address);

    buttonMenu = Menu::create();
    buttonMenu->setPosition(0, 0);
    addChild(buttonMenu, 5);

    btnClose = ZeltoRes::createButton("internal/ButtonClose.png", [this](Node* s) { ButtonCloseCallback(s); });
    if (btnClose) {
        btnClose->setName("btnClose");
        btnClose->setPosition(44, 726);
        btnClose->setScale(0);
        buttonMenu->addChild(btnClose);
        MenuButton* b = btnClose;
        btnClose->runAction(Sequence::create(DelayTime::create(0.15f), CallFunc::create([b] {
            b->runAction(RepeatForever::create(Sequence::create(
                popIn(), DelayTime::create(2.1f), squeezes(1.1f, 0.9f), popIn(), DelayTime::create(3.1f),
                squeezes(0.9f, 1.1f))));
        })));
    }

    btnReload = ZeltoRes::createButton("internal/ButtonReload.png", [this](Node* s) { ButtonReloadCallback(s); });
    if (btnReload) {
        btnReload->setName("btnReload");
        // The middle is at 512 + rx, so the full width is 1024 + 2 * rx and this is 44 from the
        // right edge, matching the close button's 44 from the left.
        btnReload->setPosition(980 + 2 * rx, 726);
        btnReload->setScale(0);
        buttonMenu->addChild(btnReload);
        // The same moves as the close button with the two pauses swapped, so the buttons do not
        // squeeze together: this one first does so after 0.5 + 3.1 = 3.6 s, the other after 0.15 +
        // 0.5 + 2.1 = 2.75 s.
        btnReload->runAction(RepeatForever::create(Sequence::create(popIn(), DelayTime::create(3.1f),
                                                                    squeezes(0.9f, 1.1f), popIn(),
                                                                    DelayTime::create(2.1f), squeezes(1.1f, 0.9f))));
    }
    return true;
}

void TKB0700_SceneTokoZelto::onEnter() {
    eng::Layer::onEnter();
    ZeltoAudio::playOtherGameThemeIfSilent();
    if (ZeltoGUI::shouldShowTransition) {
        // Cleared first, so that no action left by an earlier transition is still set when this
        // one starts.
        ZeltoGUI::_callback = nullptr;
        ZeltoGUI::showTransitionOut(this);
    }
}

// ---- the page ----

bool TKB0700_SceneTokoZelto::shouldStartLoading(const std::string& url) {
    // Only web addresses load at all (no local files, no other handlers).
    if (ServiceAddress::hostOf(url).empty()) {
        log("ZELTOLOG : refused a non-web address in the store");
        return false;
    }
    // Until one page has finished, any web address may load, so a first load that is redirected
    // through another site still gets through. After that only store addresses do.
    if (!pageLoaded || isStoreAddress(url)) {
        showLoading();
        return true;
    }
    // Refusing the load leaves the current page where it is while the address is opened elsewhere.
    openInBrowser(url);
    return false;
}

void TKB0700_SceneTokoZelto::openInBrowser(const std::string& url) {
    if (!KidsCategory::enabled()) {
        GlobalVar::jniShowUrl(url);
        return;
    }
    // One gate at a time: addresses the page asks for while it is open go nowhere.
    if (ZeltoGUI::CURR_DIALOG == DLG_PARENTAL_GATE) return;
    // The web view lies over everything the scene draws: hidden while the gate asks.
    if (webView) webView->setVisible(false);
    // The gate's answer comes later, when the scene may be leaving or the web view already
    // dropped, hence the tests before the page is shown again.
    auto showPage = eng::whileAlive(this, [this] {
        if (!frozen && pageLoaded && webView) webView->setVisible(true);
    });
    // The page comes back whichever callback is run. url is captured by value because the
    // parameter is only a reference, which may be gone by the time the gate is answered.
    TKB0700_DialogParentalGate::guardWayOut(
        this,
        [url, showPage] {
            GlobalVar::jniShowUrl(url);
            showPage();
        },
        showPage);
}

void TKB0700_SceneTokoZelto::didFinishLoading(const std::string&) {
    firstLoad = false;
    showPage();
    pageLoaded = true;
}

// ---- buttons and keys ----

void TKB0700_SceneTokoZelto::leaveToSettings() {
    // The scene change itself waits in the callback, which has to be set before the transition
    // starts. Callers set frozen beforehand; there is no test for a second leave here.
    ZeltoGUI::_callback = [] { SceneFlow::leave(SceneId::TokoZelto, 0); };
    ZeltoGUI::showTransitionIn(this, false);
}

void TKB0700_SceneTokoZelto::ButtonCloseCallback(Node*) {
    // Leaving once: the back key during the curtain does not start a second leave.
    if (frozen) return;
    frozen = true;
    if (btnClose) btnClose->setEnabled(false);
    // The web view draws over the scene, so it would cover the curtain if it stayed visible.
    if (webView) webView->setVisible(false);
    leaveToSettings();
}

// Reloads by replacing the whole scene with a new one, which starts again from the app's own store
// page rather than the page last shown. frozen keeps close and back from starting a second scene
// change meanwhile.
void TKB0700_SceneTokoZelto::ButtonReloadCallback(Node*) {
    if (frozen) return;
    if (btnReload) btnReload->setEnabled(false);
    pageLoaded = false;
    frozen = true;
    SceneFlow::replaceWith(SceneId::TokoZelto);
}

void TKB0700_SceneTokoZelto::exit() {
    if (frozen) return;
    frozen = true;
    ZeltoAudio::playEffect("sfx/touch");
    // Also sets webView to null, which later users of the pointer test for.
    dropWebView();
    leaveToSettings();
}

void TKB0700_SceneTokoZelto::finish() {
    if (frozen) return;
    frozen = true;
    leaveToSettings();
}

void TKB0700_SceneTokoZelto::onKeyReleased(KeyCode code, Event*) {
    if (code != KeyCode::KEY_BACK) return;
    // The back key then belongs to the parental gate over the page.
    if (ZeltoGUI::CURR_DIALOG == DLG_PARENTAL_GATE) return;
    log("ZELTOLOG : ~~A");
    // Before any page has finished there is no history worth walking, so back leaves at once.
    // Later it steps back one page at a time and leaves when the view has none left.
    if (firstLoad) {
        log("ZELTOLOG : A");
        exit();
    } else if (webView && webView->canGoBack()) {
        log("ZELTOLOG : B");
        webView->goBack();
    } else {
        log("ZELTOLOG : C");
        exit();
    }
}

void TKB0700_SceneTokoZelto::describeMembers(SceneMembers& out) const {
    ZeltoScene::describeMembers(out);
    out.add("firstLoad", firstLoad);
    out.add("pageLoaded", pageLoaded);
    out.add("address", address);
    // With the web view dropped this reports false, and the url below is empty.
    out.add("webViewVisible", webView && webView->isVisible());
    out.add("loaderVisible", loader && loader->isVisible());
    out.add("url", webView ? webView->getURL() : std::string());
}
