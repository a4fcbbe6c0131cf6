/*
 * Gives each test its own scene and the helpers to drive it: step advances frames, touch and tap
 * send input, and box supplies plain sprites. Set-up and tear-down both reset the shared director,
 * so state does not pass from one test to the next. Drawn output is read back with drawnBounds,
 * which picks vertices by texture.
 */
#pragma once
// A running scene with a fresh director, for tests of the interface nodes. Touches go through
// the real event dispatcher; frames are stepped at 1/60 s.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/FontCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

namespace uitest {

inline const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Director::reset();
        eng::FontCache::setDefaultFontFile(kFont);
        scene = eng::Scene::create();
        // The test's own reference keeps the pointer valid even if the director lets go of the
        // scene; TearDown releases it.
        scene->retain();
        eng::Director::getInstance()->runWithScene(scene);
        step();
        // The hook captures this object, so it must be removed before the test object goes. Lines
        // logged during the set-up above are not recorded.
        logHook = eng::addLogHook([this](const std::string& l) { logLines.push_back(l); });
    }
    void TearDown() override {
        eng::removeLogHook(logHook);
        scene->release();
        eng::Director::reset();
        eng::FontCache::setDefaultFontFile(kFont);
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) eng::Director::getInstance()->stepFrame(1.0f / 60.0f);
    }
    static void touch(eng::TouchPhase phase, eng::Vec2 at, int id = 1) {
        eng::EventDispatcher::instance().dispatchTouch(phase, id, at);
    }
    static void tap(eng::Vec2 at, int id = 1) {
        // No frame passes between the two phases.
        touch(eng::TouchPhase::BEGAN, at, id);
        touch(eng::TouchPhase::ENDED, at, id);
    }
    // A plain sprite of w x h points in one colour.
    static eng::Sprite* box(float w, float h, eng::Color4B c = {255, 255, 255, 255}) {
        // Four bytes a pixel. Pass whole sizes: the texture's sides are cut to integers, while
        // this count uses the product.
        std::vector<uint8_t> px(static_cast<size_t>(w * h) * 4);
        for (size_t i = 0; i < px.size(); i += 4) px[i] = c.r, px[i + 1] = c.g, px[i + 2] = c.b, px[i + 3] = c.a;
        return eng::Sprite::createWithTexture(eng::Texture2D::createWithPixels(int(w), int(h), px));
    }
    bool logged(const std::string& needle) const {
        for (auto& l : logLines)
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }

    eng::Scene* scene = nullptr;
    std::vector<std::string> logLines;
    int logHook = -1;
};

// World-space bounds of every vertex the renderer holds for `texture`.
inline eng::Rect drawnBounds(const eng::Renderer& r, const eng::Texture2D* texture) {
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (auto& cmd : r.commands()) {
        if (cmd.texture != texture) continue;
        for (uint32_t i = cmd.firstVertex; i < cmd.firstVertex + cmd.vertexCount; ++i) {
            auto p = r.vertices()[i].pos;
            // The first vertex sets the box, so the origin is not included by accident. With no
            // match the result is an empty rectangle at (0, 0).
            if (!any) x0 = x1 = p.x, y0 = y1 = p.y, any = true;
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace uitest
