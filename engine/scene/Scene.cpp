/*
 * Sets up the full-screen nodes and draws the colour-filled layer. Scene and Layer take the
 * director's window size when they are initialised, and ColorLayer builds on Layer's set-up, then
 * replaces size, colour and opacity with its own.
 */
#include "engine/scene/Scene.h"

#include "engine/base/Create.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace eng {

Scene* Scene::create() {
    return createAndInit<Scene>();
}

bool Scene::init() {
    // The position then names the lower-left corner, while the anchor remains set to the centre.
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

Layer* Layer::create() {
    return createAndInit<Layer>();
}

bool Layer::init() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

ColorLayer* ColorLayer::create(const Color4B& color) {
    Size s = Director::getInstance()->getWinSize();
    return create(color, s.width, s.height);
}

ColorLayer* ColorLayer::create(const Color4B& color, float width, float height) {
    auto* l = new ColorLayer();
    if (l->initWithColor(color, width, height)) {
        l->autorelease();
        return l;
    }
    delete l;
    return nullptr;
}

bool ColorLayer::initWithColor(const Color4B& color, float width, float height) {
    // Must run before the lines below, because it sets the window size that the requested size
    // overrides.
    if (!Layer::init()) return false;
    setContentSize(Size(width, height));
    setColor(Color3B(color.r, color.g, color.b));
    setOpacity(color.a);
    return true;
}

void ColorLayer::draw(Renderer& renderer, const Affine& t) {
    if (displayedOpacity_ == 0) return;
    // The fill comes from the node's displayed colour and opacity, so later setColor or setOpacity
    // calls change it.
    Color4B c(displayedColor_, displayedOpacity_);
    float w = size_.width, h = size_.height;
    Vertex q[4] = {{t.apply({0, 0}), c, {0, 0}}, {t.apply({w, 0}), c, {1, 0}},
                   {t.apply({0, h}), c, {0, 1}}, {t.apply({w, h}), c, {1, 1}}};
    renderer.addQuad(nullptr, q);
}

} // namespace eng
