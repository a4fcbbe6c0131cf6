#pragma once
// An embedded web page as a node. The page is laid out at the node's content size, rendered off
// screen by the platform's browser engine and drawn as a picture where the node lies, so it moves,
// clips and shows in screenshots like any other node; touches that land on it go to the page.
// Pages come from the web: nothing of the game is exposed to them (no script bridge).
#include <functional>
#include <memory>
#include <string>

#include "engine/scene/Node.h"
#include "engine/web/WebViewBackend.h"

namespace eng {

class Texture2D;
class EventListenerTouchOneByOne;

class WebView : public Node {
public:
    using ShouldStartLoading = std::function<bool(WebView* sender, const std::string& url)>;
    using LoadEvent = std::function<void(WebView* sender, const std::string& url)>;

    static WebView* create();
    ~WebView() override;
    bool init() override;

    void loadURL(const std::string& url);
    void reload();
    void stopLoading();
    bool canGoBack() const;
    void goBack();
    // Lays the page out at the node's size in design points and scales it to the screen, so a
    // page made for a narrower screen fills the node instead of being cut off.
    void setScalesPageToFit(bool fit);
    bool getScalesPageToFit() const { return scalesPageToFit_; }

    // Asked about navigations of the page itself, never of the frames inside it (WebViewBackend.h).
    void setOnShouldStartLoading(ShouldStartLoading fn) { onShouldStart_ = std::move(fn); }
    void setOnDidFinishLoading(LoadEvent fn) { onDidFinish_ = std::move(fn); }
    void setOnDidFailLoading(LoadEvent fn) { onDidFail_ = std::move(fn); }

    // False when the platform has no browser engine (then every load fails).
    bool hasBackend() const { return backend_ != nullptr; }
    // The address of the last page that finished loading.
    const std::string& getURL() const { return url_; }
    // A picture of the page has arrived and is being drawn.
    bool hasPicture() const { return texture_ != nullptr; }

    void setContentSize(const Size& size) override;
    void setVisible(bool visible) override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void draw(Renderer& renderer, const Affine& transform) override;

private:
    void applySize();
    bool toPage(const Vec2& world, double& x, double& y) const;

    std::unique_ptr<WebViewBackend> backend_;
    ShouldStartLoading onShouldStart_;
    LoadEvent onDidFinish_, onDidFail_;
    std::string url_;
    std::string pendingFailure_; // without a back end: the address whose load fails next frame
    bool hasPendingFailure_ = false;
    bool scalesPageToFit_ = false;
    Texture2D* texture_ = nullptr; // retained
    EventListenerTouchOneByOne* touchListener_ = nullptr;
    int pixelWidth_ = 0, pixelHeight_ = 0;
    int screenRect_[4] = {-1, -1, -1, -1}; // last one handed to the back end
    // Cleared when the node goes, so an event already in the back end's hands finds no node.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace eng
