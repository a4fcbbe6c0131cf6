/*
 * Joins a scene node to a browser back end. Sizes, loads and touches go to the back end as they
 * happen; its events and pictures come back in update(), where pump() runs the handlers and
 * takeFrame() fills the texture that draw() stretches over the node. applySize() keeps the page's
 * size in pixels, which toPage() needs to turn a touch into page coordinates. Without a back end,
 * a load is only remembered, and the next update() reports it as failed.
 */
#include "engine/web/WebView.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Create.h"
#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListener.h"
#include "engine/events/Touch.h"
#include "engine/platform/View.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"

namespace eng {

WebView* WebView::create() { return createAndInit<WebView>(); }

WebView::~WebView() {
    *alive_ = false;
    backend_.reset();
    if (texture_) texture_->release();
}

bool WebView::init() {
    backend_ = WebViewBackend::create();
    if (!backend_) log("WebView: no browser engine on this platform; pages will not load");
    if (backend_) {
        // Events come from pump(), which update() calls; the node may be gone by the time a
        // handler returns (a handler may replace the scene), so each checks the node's token.
        std::weak_ptr<bool> alive = alive_;
        WebViewEvents ev;
        // A navigation asked about after the node has gone is refused; with no handler set it is
        // allowed.
        ev.shouldStartLoading = [this, alive](const std::string& url) {
            auto a = alive.lock();
            if (!a || !*a) return false;
            return onShouldStart_ ? onShouldStart_(this, url) : true;
        };
        ev.didFinishLoading = [this, alive](const std::string& url) {
            auto a = alive.lock();
            if (!a || !*a) return;
            url_ = url;
            if (onDidFinish_) onDidFinish_(this, url);
        };
        ev.didFailLoading = [this, alive](const std::string& url) {
            auto a = alive.lock();
            if (!a || !*a) return;
            if (onDidFail_) onDidFail_(this, url);
        };
        backend_->setEvents(std::move(ev));
    }
    auto* l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(true);
    l->onTouchBegan = [this](Touch* t, Event*) {
        double x, y;
        // A touch off the page, on a hidden node or before the page has a size is not claimed.
        if (!backend_ || !toPage(t->getLocation(), x, y)) return false;
        backend_->touch(WebTouchPhase::Down, x, y);
        return true;
    };
    l->onTouchMoved = [this](Touch* t, Event*) {
        double x, y;
        toPage(t->getLocation(), x, y);
        if (backend_) backend_->touch(WebTouchPhase::Move, x, y);
    };
    l->onTouchEnded = [this](Touch* t, Event*) {
        double x, y;
        toPage(t->getLocation(), x, y);
        if (backend_) backend_->touch(WebTouchPhase::Up, x, y);
    };
    // A cancelled touch must not click what lies under it.
    l->onTouchCancelled = [this](Touch* t, Event*) {
        double x, y;
        toPage(t->getLocation(), x, y);
        if (backend_) backend_->touch(WebTouchPhase::Cancel, x, y);
    };
    touchListener_ = l;
    EventDispatcher::instance().addEventListenerWithSceneGraphPriority(l, this);
    scheduleUpdate();
    return true;
}

bool WebView::toPage(const Vec2& world, double& x, double& y) const {
    Vec2 p = convertToNodeSpace(world);
    const Size& s = getContentSize();
    if (s.width <= 0 || s.height <= 0 || pixelWidth_ <= 0 || pixelHeight_ <= 0) return false;
    x = p.x / s.width * pixelWidth_;
    // Node y grows upwards and page y downwards, hence the flip. In a 200 x 100 node with a 400 x
    // 200 pixel page, the point (50, 75) becomes x = 100, y = 50.
    y = (s.height - p.y) / s.height * pixelHeight_;
    // A node's own flag says nothing of its ancestors, so a page under a hidden parent must be
    // ruled out here.
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return p.x >= 0 && p.y >= 0 && p.x <= s.width && p.y <= s.height;
}

void WebView::applySize() {
    const Size& s = getContentSize();
    float scale = 1.0f;
    if (View* v = Director::getInstance()->getView()) scale = std::max(v->getScaleX(), 0.01f);
    // The page is rendered at the node's size on screen, so it is as sharp as the screen allows.
    int w = std::clamp(static_cast<int>(std::lround(s.width * scale)), 0, 8192);
    int h = std::clamp(static_cast<int>(std::lround(s.height * scale)), 0, 8192);
    // Fitting changes the layout width, not the pixel count: a node 400 wide at scale 2 gets 800
    // pixels either way, laid out as 400 CSS pixels with zoom 2 or 800 with zoom 1.
    double zoom = scalesPageToFit_ ? scale : 1.0;
    if (w == pixelWidth_ && h == pixelHeight_ && !backend_) return;
    pixelWidth_ = w;
    pixelHeight_ = h;
    // An empty size is stored, so toPage() refuses touches, but it is not sent on.
    if (backend_ && w > 0 && h > 0) backend_->setSize(w, h, zoom);
}

void WebView::setContentSize(const Size& size) {
    Node::setContentSize(size);
    applySize();
}

void WebView::setScalesPageToFit(bool fit) {
    scalesPageToFit_ = fit;
    pixelWidth_ = pixelHeight_ = -1;
    applySize();
}

void WebView::setVisible(bool visible) {
    Node::setVisible(visible);
    if (backend_) backend_->setVisible(visible);
}

void WebView::loadURL(const std::string& url) {
    if (backend_) {
        backend_->loadURL(url);
        return;
    }
    // Reported from the next update, like a real engine's failure, never from inside this call.
    pendingFailure_ = url;
    hasPendingFailure_ = true;
}

void WebView::reload() {
    if (backend_) backend_->reload();
    else if (!url_.empty()) loadURL(url_);
}

void WebView::stopLoading() {
    if (backend_) backend_->stopLoading();
}

bool WebView::canGoBack() const { return backend_ && backend_->canGoBack(); }

void WebView::goBack() {
    if (backend_) backend_->goBack();
}

void WebView::onEnter() {
    Node::onEnter();
    // The view's scale is read only in applySize(), so entering the scene picks up a scale that
    // changed in the meantime.
    applySize();
    if (backend_) backend_->setVisible(isVisible());
}

void WebView::onExit() {
    if (backend_) backend_->setVisible(false);
    Node::onExit();
}

void WebView::update(float) {
    // Keep this node alive through handlers that may remove it from the scene.
    RefPtr<WebView> self(this);
    if (hasPendingFailure_) {
        // Cleared before the handler runs, so a loadURL() made inside it is kept for the next
        // update.
        hasPendingFailure_ = false;
        if (onDidFail_) onDidFail_(this, pendingFailure_);
    }
    if (!backend_) return;
    if (View* v = Director::getInstance()->getView()) {
        const Rect b = getWorldBoundingBox();
        const Rect& vp = v->getViewport();
        const float sx = v->getScaleX(), sy = v->getScaleY();
        // The rectangle counts from the top of the screen, so its y starts at the box's upper
        // edge: with a frame 600 high, viewport origin 0, scale 2 and maxY 200, it is 600 - 400 =
        // 200.
        const int r[4] = {static_cast<int>(std::lround(vp.origin.x + b.minX() * sx)),
                          static_cast<int>(std::lround(v->getFrameSize().height - (vp.origin.y + b.maxY() * sy))),
                          static_cast<int>(std::lround(b.size.width * sx)),
                          static_cast<int>(std::lround(b.size.height * sy))};
        if (!std::equal(r, r + 4, screenRect_)) {
            std::copy(r, r + 4, screenRect_);
            backend_->setScreenRect(r[0], r[1], r[2], r[3]);
        }
    }
    backend_->pump();
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    // Asked after pump(), so a picture that the pump produces shows this frame. With no new one,
    // the old picture stays; a later one replaces the pixels of the same texture.
    if (backend_->takeFrame(w, h, rgba)) {
        if (!texture_) {
            texture_ = Texture2D::createWithPixels(w, h, std::move(rgba));
            if (texture_) texture_->retain();
        } else {
            texture_->replacePixels(w, h, std::move(rgba));
        }
    }
}

void WebView::draw(Renderer& renderer, const Affine& t) {
    if (!texture_ || displayedOpacity_ == 0) return;
    float w = size_.width, h = size_.height;
    Color4B c(displayedColor_, displayedOpacity_);
    // Picture rows run from the top, so the node's bottom corners take v = 1 and its top corners v
    // = 0.
    Vertex q[4] = {{t.apply({0, 0}), c, {0, 1}}, {t.apply({w, 0}), c, {1, 1}},
                   {t.apply({0, h}), c, {0, 0}}, {t.apply({w, h}), c, {1, 0}}};
    renderer.addQuad(texture_, q);
}

} // namespace eng
