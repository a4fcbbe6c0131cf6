/*
 * Draws a textured rectangle as up to nine quads, so that the borders keep their thickness while
 * the middle stretches. The create functions end in initWithTexture(), which retains the texture
 * and sets the picture part, the insets and the initial size. The insets are distances from the
 * four edges of that part and pass through clampInsets() after each change. draw() turns them into
 * four grid lines per axis, both on screen and in the texture.
 */
#include "engine/scene/NineSliceSprite.h"

#include <algorithm>

#include "engine/render/Texture2D.h"

namespace eng {

NineSliceSprite* NineSliceSprite::create(const std::string& filename, const Rect& capInsets) {
    Texture2D* t = TextureCache::instance().addImage(filename);
    if (!t) return nullptr;
    return create(filename, Rect(0, 0, t->getContentSize().width, t->getContentSize().height), capInsets);
}

NineSliceSprite* NineSliceSprite::create(const std::string& filename, const Rect& rect, const Rect& capInsets) {
    Texture2D* t = TextureCache::instance().addImage(filename);
    if (!t) return nullptr;
    auto* n = new NineSliceSprite();
    if (!n->init() || !n->initWithTexture(t, rect, capInsets)) {
        delete n;
        return nullptr;
    }
    n->autorelease();
    return n;
}

NineSliceSprite* NineSliceSprite::createWithTexture(Texture2D* texture, const Rect& capInsets) {
    if (!texture) return nullptr;
    auto* n = new NineSliceSprite();
    Rect whole(0, 0, texture->getContentSize().width, texture->getContentSize().height);
    if (!n->init() || !n->initWithTexture(texture, whole, capInsets)) {
        delete n;
        return nullptr;
    }
    n->autorelease();
    return n;
}

NineSliceSprite::~NineSliceSprite() {
    if (texture_) texture_->release();
}

bool NineSliceSprite::initWithTexture(Texture2D* texture, const Rect& rect, const Rect& capInsets) {
    if (!texture || rect.size.width <= 0 || rect.size.height <= 0) return false;
    // Retaining before releasing means that passing the texture already held cannot free it.
    texture->retain();
    if (texture_) texture_->release();
    texture_ = texture;
    rect_ = rect;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // The insets are measured against rect_, so this must follow its assignment.
    setCapInsets(capInsets);
    setContentSize(rect.size);
    return true;
}

void NineSliceSprite::setCapInsets(const Rect& c) {
    float w = rect_.size.width, h = rect_.size.height;
    if (c.size.width <= 0 || c.size.height <= 0) {
        left_ = right_ = w / 3;
        top_ = bottom_ = h / 3;
    } else {
        // In a 30 x 30 part, a centre of (10, 8, 6, 12) gives left 10, top 8, right 14 and bottom
        // 10.
        left_ = c.minX();
        top_ = c.minY();
        right_ = w - c.maxX();
        bottom_ = h - c.maxY();
    }
    clampInsets();
}

Rect NineSliceSprite::getCapInsets() const {
    return Rect(left_, top_, rect_.size.width - left_ - right_, rect_.size.height - top_ - bottom_);
}

void NineSliceSprite::setInsetLeft(float v) { left_ = v, clampInsets(); }
void NineSliceSprite::setInsetRight(float v) { right_ = v, clampInsets(); }
void NineSliceSprite::setInsetTop(float v) { top_ = v, clampInsets(); }
void NineSliceSprite::setInsetBottom(float v) { bottom_ = v, clampInsets(); }

void NineSliceSprite::clampInsets() {
    // Insets stay inside the picture and the two of each axis never cross.
    float w = rect_.size.width, h = rect_.size.height;
    // Left and top are clamped first and win: in a width of 30, left 20 and right 15 become 20 and
    // 10. This order also keeps the upper bound for the opposite side from going below zero, which
    // std::clamp requires.
    left_ = std::clamp(left_, 0.0f, w);
    right_ = std::clamp(right_, 0.0f, w - left_);
    top_ = std::clamp(top_, 0.0f, h);
    bottom_ = std::clamp(bottom_, 0.0f, h - top_);
}

void NineSliceSprite::draw(Renderer& renderer, const Affine& t) {
    if (!texture_ || displayedOpacity_ == 0) return;
    float W = size_.width, H = size_.height;
    if (W <= 0 || H <= 0) return;
    // Corner sizes on screen: as in the picture, shrunk together when the node is too small.
    float l = left_, r = right_, b = bottom_, tp = top_;
    if (l + r > W) {
        // With l = 20, r = 10 and W = 15, k is 0.5 and the corners become 10 and 5, leaving no
        // middle column.
        float k = W / (l + r);
        l *= k, r *= k;
    }
    if (b + tp > H) {
        float k = H / (b + tp);
        b *= k, tp *= k;
    }
    const float xs[4] = {0, l, W - r, W};
    const float ys[4] = {0, b, H - tp, H};
    float tw = static_cast<float>(texture_->getPixelsWide()), th = static_cast<float>(texture_->getPixelsHigh());
    // Texture coordinates use the full insets, not the shrunk l and r, so a small node shows its
    // whole corners squeezed rather than cropped.
    const float us[4] = {rect_.minX() / tw, (rect_.minX() + left_) / tw, (rect_.maxX() - right_) / tw, rect_.maxX() / tw};
    // Rows from the bottom: the picture's bottom row is its last row.
    const float vs[4] = {rect_.maxY() / th, (rect_.maxY() - bottom_) / th, (rect_.minY() + top_) / th,
                         rect_.minY() / th};
    Color4B c(displayedColor_, displayedOpacity_);
    for (int row = 0; row < 3; ++row) {
        // Rows and columns without extent are skipped, as when the corners meet or an inset is
        // zero.
        if (ys[row + 1] <= ys[row]) continue;
        for (int col = 0; col < 3; ++col) {
            if (xs[col + 1] <= xs[col]) continue;
            Vertex q[4] = {{t.apply({xs[col], ys[row]}), c, {us[col], vs[row]}},
                           {t.apply({xs[col + 1], ys[row]}), c, {us[col + 1], vs[row]}},
                           {t.apply({xs[col], ys[row + 1]}), c, {us[col], vs[row + 1]}},
                           {t.apply({xs[col + 1], ys[row + 1]}), c, {us[col + 1], vs[row + 1]}}};
            renderer.addQuad(texture_, q, blend_);
        }
    }
}

} // namespace eng
