#pragma once
// The merchandise store: the store's page for this app in the engine's web view, a spinning
// loader while a page loads, a close and a reload button. Once the first page has loaded, only
// the store's own site stays inside (its host is the store's domain or lies under it); any other
// address the page goes to is refused and handed to the system browser. Frames inside a page
// (a video, a payment form, the store's own widgets) load where they are. A failed load shows
// the native message box and keeps the loader spinning. Close and the back key lead back to the
// settings scene; the back key first walks back through the pages visited.
//
// Node names: "loader", "webView", "btnClose", "btnReload", "header".
#include <string>

#include "Classes/frames/WebPageScene.h"

namespace eng {
class Menu;
class MenuButton;
class Sprite;
class WebView;
} // namespace eng

class TKB0700_SceneTokoZelto : public WebPageScene {
public:
    static eng::Scene* scene();
    static TKB0700_SceneTokoZelto* create();
    bool init() override;

    eng::Menu* buttonMenu = nullptr;
    eng::MenuButton* btnClose = nullptr;
    eng::MenuButton* btnReload = nullptr;
    // frozen (ZeltoScene): the scene is leaving.
    bool firstLoad = true;   // no page has finished loading yet
    std::string address;     // the store page of this app

    // The store page for a package and language: the store's base address, the package name,
    // "/android" and "?lang=en" (any language but Indonesian) or "?lang=id".
    static std::string storeAddress(const std::string& base, const std::string& packageName, int language);
    // True for an address of the store's own site (host match on the store's domain).
    static bool isStoreAddress(const std::string& url);

    void onEnter() override;
    void exit();
    void finish();
    void ButtonCloseCallback(eng::Node* sender);
    void ButtonReloadCallback(eng::Node* sender);
    void onKeyReleased(eng::KeyCode code, eng::Event* event) override;

    bool shouldStartLoading(const std::string& url) override;
    // Another site goes to the system browser; in the children's category only through the
    // parental gate, the page hidden while the gate is open.
    void openInBrowser(const std::string& url);
    void didFinishLoading(const std::string& url) override;

    // frozen, nextTarget, assetPrefix; firstLoad, pageLoaded, address, "webViewVisible",
    // "loaderVisible", "url" (the page shown).
    void describeMembers(SceneMembers& out) const override;

private:
    void leaveToSettings();
};
