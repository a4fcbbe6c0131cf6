// Merged draw commands and reduced stencil rectangles must draw exactly the pixels of the plain
// path: every quad its own command, masked content drawn once per rectangle of the whole mask.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "RenderTestSupport.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/ClippingRectangleNode.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace eng;
using namespace rendertest;

namespace {

struct Pictures {
    // Two pictures with soft edges and stripes, so misplaced or doubled pixels change colours.
    RefPtr<Texture2D> a = makeTexture(24, 16, [](int x, int y) {
        uint8_t alpha = (x == 0 || y == 0 || x == 23 || y == 15) ? 90 : 210;
        return Color4B(static_cast<uint8_t>(200 + x), static_cast<uint8_t>(y * 12), 40, alpha);
    });
    RefPtr<Texture2D> b = makeTexture(16, 16, [](int x, int y) {
        return (x / 4 + y / 4) % 2 ? Color4B(30, 220, 90, 255) : Color4B(20, 60, 250, 140);
    });
    // A rounded panel: opaque inside a circle-cornered rectangle, transparent outside, so the
    // mask is made of many rows of different width.
    RefPtr<Texture2D> panel = makeTexture(60, 30, [](int x, int y) {
        const int r = 10;
        int cx = x < r ? r : (x >= 60 - r ? 59 - r : x), cy = y < r ? r : (y >= 30 - r ? 29 - r : y);
        int dx = x - cx, dy = y - cy;
        return Color4B(255, 255, 255, dx * dx + dy * dy <= r * r ? 255 : 0);
    });
};

Sprite* put(Node* parent, Texture2D* t, float x, float y, float rot = 0, float scale = 1,
            BlendMode blend = BlendMode::Normal) {
    Sprite* s = Sprite::createWithTexture(t);
    s->setPosition(x, y);
    s->setRotation(rot);
    s->setScale(scale);
    s->setBlendMode(blend);
    parent->addChild(s);
    return s;
}

struct Scenery {
    const char* name;
    std::function<Node*(const Pictures&)> build;
};

const std::vector<Scenery>& sceneries() {
    static const std::vector<Scenery> all = {
        {"overlapping sprites of two textures",
         [](const Pictures& p) {
             Node* root = ColorLayer::create(Color4B(90, 40, 40, 255), 200, 150);
             // Runs of equal pictures (merged) alternating with the other picture, overlapping.
             for (int i = 0; i < 12; ++i) {
                 Texture2D* t = (i / 3) % 2 ? p.b.get() : p.a.get();
                 put(root, t, 20.0f + 13.0f * i, 40.0f + 5.0f * (i % 4), 17.0f * i, 1.0f + 0.15f * (i % 3),
                     i == 7 ? BlendMode::Additive : BlendMode::Normal);
             }
             return root;
         }},
        {"clip rectangles, two siblings of one rectangle",
         [](const Pictures& p) {
             Node* root = ColorLayer::create(Color4B(20, 20, 60, 255), 200, 150);
             for (int k = 0; k < 2; ++k) {
                 auto* clip = ClippingRectangleNode::create(Rect(30.5f, 25.25f, 120.3f, 70.7f));
                 root->addChild(clip);
                 for (int i = 0; i < 4; ++i) put(clip, p.a.get(), 25.0f + 40.0f * i + 9.0f * k, 30.0f + 50.0f * k, 30.0f * i, 1.7f);
             }
             put(root, p.b.get(), 100, 75, 45, 2.0f); // outside any clip, over both
             return root;
         }},
        {"stencil with content inside and across its rounded corners",
         [](const Pictures& p) {
             Node* root = ColorLayer::create(Color4B(60, 60, 20, 255), 200, 150);
             Sprite* stencil = Sprite::createWithTexture(p.panel.get());
             stencil->setPosition(100, 75);
             stencil->setScale(2.5f);
             auto* clip = ClippingNode::create(stencil);
             clip->setAlphaThreshold(0.5f);
             root->addChild(clip);
             put(clip, p.a.get(), 100, 75, 0, 1.5f);        // in the plain middle
             put(clip, p.a.get(), 35, 45, 10, 1.2f);        // across a corner
             put(clip, p.b.get(), 170, 110, -20, 1.8f);     // across the opposite corner
             put(clip, p.b.get(), 150, 60, 5, 1.0f);
             auto* inner = ClippingRectangleNode::create(Rect(60, 40, 50, 40));
             clip->addChild(inner);
             put(inner, p.b.get(), 70, 50, 30, 3.0f);       // clipped and masked
             auto* outside = ClippingNode::create(Sprite::createWithTexture(p.panel.get()));
             outside->getStencil()->setPosition(60, 120);
             outside->setInverted(true);
             outside->setAlphaThreshold(0.5f);
             root->addChild(outside);
             put(outside, p.a.get(), 60, 120, 0, 3.0f);     // inverted: only around the panel
             return root;
         }},
    };
    return all;
}

struct Frame {
    std::vector<uint8_t> pixels;
    SdlRenderBackend::FrameStats stats;
};

Frame drawWith(SdlRenderBackend& backend, const View& view, Node* root, bool batched) {
    Renderer r;
    r.setMergeCommands(batched);
    backend.setReduceMaskRects(batched);
    root->visit(r, Affine::identity(), false);
    backend.present(r, view);
    Frame f;
    f.stats = backend.getFrameStats();
    int w = 0, h = 0;
    EXPECT_TRUE(backend.readPixels(f.pixels, w, h));
    return f;
}

// Pixels that differ, with the first one named.
::testing::AssertionResult samePixels(const std::vector<uint8_t>& plain, const std::vector<uint8_t>& batched, int w) {
    if (plain.size() != batched.size()) return ::testing::AssertionFailure() << "frame sizes differ";
    size_t diff = 0, first = 0;
    for (size_t i = 0; i < plain.size(); i += 4)
        if (std::memcmp(&plain[i], &batched[i], 4) != 0 && diff++ == 0) first = i / 4;
    if (diff == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << diff << " pixels differ, the first at (" << first % w << ", "
                                         << first / w << ")";
}

// How many distinct colours the frame shows: guards against comparing two empty frames.
size_t colours(const std::vector<uint8_t>& px) {
    std::vector<uint32_t> c;
    for (size_t i = 0; i < px.size(); i += 4) c.push_back(px[i] | px[i + 1] << 8 | px[i + 2] << 16);
    std::sort(c.begin(), c.end());
    return static_cast<size_t>(std::unique(c.begin(), c.end()) - c.begin());
}

void compareOn(SdlRenderBackend& backend, const Size& out) {
    Pictures pics;
    View view("test", out);
    // A design that does not divide the frame evenly, so edges fall between pixels.
    view.setDesignResolutionSize(200, 150, ResolutionPolicy::SHOW_ALL);
    for (const Scenery& s : sceneries()) {
        SCOPED_TRACE(s.name);
        RefPtr<Node> root(s.build(pics));
        Frame plain = drawWith(backend, view, root.get(), false);
        Frame batched = drawWith(backend, view, root.get(), true);
        EXPECT_TRUE(samePixels(plain.pixels, batched.pixels, static_cast<int>(out.width)));
        EXPECT_GT(colours(batched.pixels), 8u);
        EXPECT_LT(batched.stats.submissions, plain.stats.submissions);
        AutoreleasePool::instance().drain();
    }
}

TEST_F(RenderTest, BatchedFramesMatchThePlainPathOffScreen) {
    auto backend = SdlRenderBackend::createHeadless({173, 131});
    ASSERT_TRUE(backend);
    compareOn(*backend, {173, 131});
}

// A window draws into a render target first (kept for screenshots); the dummy video driver gives
// a window with SDL's software renderer here.
TEST_F(RenderTest, BatchedFramesMatchThePlainPathThroughTheWindowsRenderTarget) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    auto backend = SdlRenderBackend::createWindow("batching", {173, 131});
    ASSERT_TRUE(backend) << "no window on the dummy video driver";
    compareOn(*backend, backend->getOutputSize());
}

// Sprites of one picture make one submission however many there are; each change of picture or
// blend makes one more, and masked content inside the mask's plain middle needs no more.
TEST_F(RenderTest, SubmissionsFollowPictureChangesNotSprites) {
    Pictures pics;
    HeadlessFrame f({200, 150}, {200, 150});
    struct Case {
        const char* what;
        std::function<void(Node*)> fill;
        uint32_t submissions;
    };
    const std::vector<Case> cases = {
        {"200 sprites of one picture",
         [&](Node* root) {
             for (int i = 0; i < 200; ++i) put(root, pics.a.get(), static_cast<float>(i % 190), static_cast<float>(i % 140));
         },
         1},
        {"three runs of pictures and one additive sprite",
         [&](Node* root) {
             for (int i = 0; i < 30; ++i) put(root, i < 10 || i >= 20 ? pics.a.get() : pics.b.get(), 5.0f * i, 50);
             put(root, pics.a.get(), 20, 20, 0, 1, BlendMode::Additive);
         },
         4},
        {"50 sprites in the middle of a rounded stencil",
         [&](Node* root) {
             Sprite* stencil = Sprite::createWithTexture(pics.panel.get());
             stencil->setPosition(100, 75);
             stencil->setScale(3);
             auto* clip = ClippingNode::create(stencil);
             clip->setAlphaThreshold(0.5f);
             root->addChild(clip);
             for (int i = 0; i < 50; ++i) put(clip, pics.b.get(), 70.0f + static_cast<float>(i % 6) * 10, 75);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefPtr<Node> root(Node::create());
        c.fill(root.get());
        f.draw(root.get());
        EXPECT_EQ(f.backend->getFrameStats().submissions, c.submissions);
        EXPECT_EQ(f.backend->getFrameStats().textureChanges, c.submissions);
        AutoreleasePool::instance().drain();
    }
}

} // namespace
