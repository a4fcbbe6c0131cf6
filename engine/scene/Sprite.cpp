/*
 * Builds textured rectangles and turns each into one quad for the renderer. The create functions
 * hand back an autoreleased sprite, or delete the failed one and return null. The file and texture
 * init functions all funnel into the one taking a texture and a rectangle, which sets the picture
 * and then the content size that follows from it. Drawing combines both with the displayed colour
 * and opacity.
 */
#include "engine/scene/Sprite.h"

#include "engine/base/Create.h"
#include "engine/base/Log.h"
#include "engine/render/Texture2D.h"

namespace eng {

Sprite* Sprite::create() {
    return createAndInit<Sprite>();
}

Sprite* Sprite::create(const std::string& filename) {
    auto* s = new Sprite();
    if (s->initWithFile(filename)) {
        s->autorelease();
        return s;
    }
    delete s;
    return nullptr;
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    auto* s = new Sprite();
    if (s->initWithTexture(texture)) {
        s->autorelease();
        return s;
    }
    delete s;
    return nullptr;
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect) {
    auto* s = new Sprite();
    if (s->initWithTexture(texture, rect)) {
        s->autorelease();
        return s;
    }
    delete s;
    return nullptr;
}

Sprite::~Sprite() {
    if (texture_) texture_->release();
}

bool Sprite::init() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

bool Sprite::initWithFile(const std::string& filename) {
    // The lookup comes before any member changes, so after a failed load file_ still names the old
    // picture.
    Texture2D* t = TextureCache::instance().addImage(filename);
    if (!t) return false;
    file_ = filename;
    return initWithTexture(t);
}

bool Sprite::initWithTexture(Texture2D* texture) {
    if (!texture) return false;
    return initWithTexture(texture, Rect(0, 0, texture->getContentSize().width, texture->getContentSize().height));
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) {
    if (!texture) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setTexture(texture);
    setTextureRect(rect);
    return true;
}

// The sprite owns one reference to its texture. The rectangle and content size stay as they were,
// so a texture of another size also needs setTextureRect; null makes draw skip the sprite.
void Sprite::setTexture(Texture2D* texture) {
    if (texture == texture_) return;
    if (texture) texture->retain();
    if (texture_) texture_->release();
    texture_ = texture;
}

void Sprite::setTextureRect(const Rect& rect) {
    rect_ = rect;
    setContentSize(rect.size);
}

void Sprite::draw(Renderer& renderer, const Affine& t) {
    if (!texture_ || displayedOpacity_ == 0) return;
    float w = size_.width, h = size_.height;
    float tw = static_cast<float>(texture_->getPixelsWide()), th = static_cast<float>(texture_->getPixelsHigh());
    // Pixels become fractions of the texture: a rectangle from x 64 to 128 in a 256 pixel wide
    // texture gives u0 0.25 and u1 0.5, and a horizontal flip swaps the two.
    float u0 = rect_.minX() / tw, u1 = rect_.maxX() / tw;
    float v0 = rect_.minY() / th, v1 = rect_.maxY() / th; // v0 is the picture's top row
    if (flipX_) std::swap(u0, u1);
    if (flipY_) std::swap(v0, v1);
    Color4B c(displayedColor_, displayedOpacity_);
    // Corners run bottom left, bottom right, top left, top right. Local y grows upwards while v
    // grows downwards, so the bottom corners take v1.
    Vertex q[4] = {{t.apply({0, 0}), c, {u0, v1}}, {t.apply({w, 0}), c, {u1, v1}},
                   {t.apply({0, h}), c, {u0, v0}}, {t.apply({w, h}), c, {u1, v0}}};
    renderer.addQuad(texture_, q, blend_);
}

} // namespace eng
