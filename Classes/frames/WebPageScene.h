#pragma once
// The part the two web scenes (the maker's page of other apps and the merchandise store) share:
// the white ground, the spinning loader shown while a page loads, the engine's web view wired to
// the scene's three page handlers, and the failed load's message box.
#include <string>

#include "Classes/scene/ZeltoScene.h"
#include "engine/base/Types.h"

namespace eng {
class Sprite;
class WebView;
} // namespace eng

class WebPageScene : public ZeltoScene {
public:
    static constexpr const char* kFailTitle = "Connection Failed";
    static constexpr const char* kFailText = "Could not connect to server.\nCheck your internet connection";

    eng::Sprite* loader = nullptr;
    eng::WebView* webView = nullptr;
    bool pageLoaded = false;

    // The web view's handlers: whether a page may load, a page loaded, a load failed.
    virtual bool shouldStartLoading(const std::string& url) = 0;
    virtual void didFinishLoading(const std::string& url) = 0;
    // The loader spins again over the hidden page and the native message box says so.
    virtual void didFailLoading(const std::string& url);

protected:
    // The white ground and the loader (orange, 0.75, z 10, a 30° turn every 0.075 s) in the
    // middle of the visible area, named "loader".
    void addGroundAndLoader();
    // The web view named "webView", hidden until its page has loaded, centred at `position`,
    // scaling pages to fit, loading `address`.
    void addWebView(const eng::Vec2& position, const eng::Size& size, const std::string& address);
    // The page hidden, the loader spinning.
    void showLoading();
    // The loader gone, the page shown.
    void showPage();
    // Takes the web view off the scene (it draws over everything until then).
    void dropWebView();
};
