#pragma once
// Drawing node trees headless through the SDL back end and reading the pixels back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Ref.h"
#include "engine/platform/View.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/sdl/SdlRenderBackend.h"
#include "engine/scene/Node.h"

namespace rendertest {

using namespace eng;

// A picture of w x h pixels coloured by fn(x, y) (rows from the top). Nearest filtering so
// scaled pixels keep sharp edges.
template <class Fn> RefPtr<Texture2D> makeTexture(int w, int h, Fn fn) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Color4B c = fn(x, y);
            uint8_t* p = px.data() + (static_cast<size_t>(y) * w + x) * 4;
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    RefPtr<Texture2D> t(Texture2D::createWithPixels(w, h, std::move(px)));
    t->setLinearFilter(false);
    return t;
}

inline RefPtr<Texture2D> solidTexture(int w, int h, Color4B c) {
    return makeTexture(w, h, [c](int, int) { return c; });
}

constexpr Color4B kBlack{0, 0, 0, 255};
constexpr Color4B kRed{255, 0, 0, 255};
constexpr Color4B kGreen{0, 255, 0, 255};
constexpr Color4B kBlue{0, 0, 255, 255};
constexpr Color4B kWhite{255, 255, 255, 255};
constexpr Color4B kYellow{255, 255, 0, 255};

inline bool near(const Color4B& a, const Color4B& b, int tol = 3) {
    auto d = [](int x, int y) { return x > y ? x - y : y - x; };
    return d(a.r, b.r) <= tol && d(a.g, b.g) <= tol && d(a.b, b.b) <= tol;
}

inline std::string str(const Color4B& c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

// A headless frame with a view; draws a root node into it.
class HeadlessFrame {
public:
    HeadlessFrame(Size frame, Size design, ResolutionPolicy policy = ResolutionPolicy::SHOW_ALL)
        : HeadlessFrame(frame, design, policy, frame) {}
    // An output of another size than the view's frame, as a resized window gives.
    HeadlessFrame(Size frame, Size design, ResolutionPolicy policy, Size output)
        : view("test", frame), backend(SdlRenderBackend::createHeadless(output)) {
        view.setDesignResolutionSize(design.width, design.height, policy);
    }
    void draw(Node* root) {
        renderer.clear();
        root->visit(renderer, Affine::identity(), false);
        backend->present(renderer, view);
        if (!backend->readPixels(pixels, w, h)) ADD_FAILURE() << "no frame to read";
    }
    // A pixel of the last frame, origin top left.
    Color4B px(int x, int y) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return Color4B(0, 0, 0, 0);
        const uint8_t* p = pixels.data() + (static_cast<size_t>(y) * w + x) * 4;
        return Color4B(p[0], p[1], p[2], p[3]);
    }
    // The pixel under a design point (the point is moved a hair inside its pixel).
    Color4B at(float dx, float dy) const {
        Vec2 p = view.designToPixel(Vec2(dx, dy));
        return px(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
    }
    // Pixels of the colour within a pixel rectangle.
    int count(int x0, int y0, int x1, int y1, Color4B c) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += near(px(x, y), c) ? 1 : 0;
        return n;
    }
    int countAll(Color4B c) const { return count(0, 0, w, h, c); }

    View view;
    std::unique_ptr<SdlRenderBackend> backend;
    Renderer renderer;
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
};

// Drains the autorelease pool when a test ends, so every test starts clean.
class RenderTest : public ::testing::Test {
protected:
    void TearDown() override { AutoreleasePool::instance().drain(); }
};

} // namespace rendertest
