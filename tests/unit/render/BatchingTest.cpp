// Merged draw commands must draw exactly the pixels of every quad as its own command, and masked
// content cut to its mask's rectangles exactly the pixels it drew through those rectangles as
// clips, wherever that is possible on SDL's software renderer, which these tests draw with.
//
// Where it is not, a pixel may show a neighbouring texel of the same picture, or a picture's
// outline may move by a pixel, and these tests allow just that (pictures whose colours name their
// texels tell which texel a pixel shows). That renderer cuts a triangle's corners to whole pixels
// and its texture coordinates to whole texels, so a cut corner of a rotated picture cannot lie
// exactly where the uncut triangle's edge and texels run; it scales flipped pictures and pictures
// reaching out of the frame whole before clipping them, which their cut pieces, each scaled on
// its own, approximate; and it rounds the texels of every clipped scaled copy from the clip's
// edges, so clipping by the whole mask's rectangles and by those of its part under the content
// differ the same way.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "RenderTestSupport.h"
#include "engine/base/Create.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/ClippingRectangleNode.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace eng;
using namespace rendertest;

namespace {

// Half transparent, so a doubled pixel changes colour; each texel's red and green name its column
// and row, blue the picture.
constexpr uint8_t kCodedAlpha = 128;
constexpr int kCodeStep = 9, kCodeBase = 16;
constexpr uint8_t kCodedBlue[2] = {250, 130};
const Color4B kCodedGround(20, 20, 20, 255); // what coded pictures are drawn over

RefPtr<Texture2D> codedPicture(int w, int h, int picture) {
    return makeTexture(w, h, [picture](int x, int y) {
        return Color4B(static_cast<uint8_t>(kCodeBase + kCodeStep * x), static_cast<uint8_t>(kCodeBase + kCodeStep * y),
                       kCodedBlue[picture], kCodedAlpha);
    });
}

struct Pictures {
    // Two pictures with soft edges and stripes, so misplaced or doubled pixels change colours.
    RefPtr<Texture2D> a = makeTexture(24, 16, [](int x, int y) {
        uint8_t alpha = (x == 0 || y == 0 || x == 23 || y == 15) ? 90 : 210;
        return Color4B(static_cast<uint8_t>(200 + x), static_cast<uint8_t>(y * 12), 40, alpha);
    });
    RefPtr<Texture2D> b = makeTexture(16, 16, [](int x, int y) {
        return (x / 4 + y / 4) % 2 ? Color4B(30, 220, 90, 255) : Color4B(20, 60, 250, 140);
    });
    RefPtr<Texture2D> codedA = codedPicture(24, 16, 0);
    RefPtr<Texture2D> codedB = codedPicture(16, 16, 1);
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

// A picture drawn with a two-colour tint, so in two passes (as skeleton slots with a dark colour):
// both must be cut alike.
class TintedPicture : public Node {
public:
    static TintedPicture* create(Texture2D* t, float w, float h) {
        return createWith<TintedPicture>([&](TintedPicture* p) {
            p->texture_ = t, p->w_ = w, p->h_ = h;
            return p->init();
        });
    }
    void draw(Renderer& r, const Affine& t) override {
        static const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
        const Color4B light(230, 200, 255, 255);
        const Vertex q[4] = {{t.apply({0, 0}), light, {0, 1}}, {t.apply({w_, 0}), light, {1, 1}},
                             {t.apply({0, h_}), light, {0, 0}}, {t.apply({w_, h_}), light, {1, 0}}};
        r.addTintedTriangles(texture_, q, 4, idx, 6, Color4B(40, 90, 160, 255));
    }

private:
    Texture2D* texture_ = nullptr; // kept by the test's pictures
    float w_ = 0, h_ = 0;
};

// The rounded panel as the stencil of a clipping node under root, in the middle of the design.
ClippingNode* roundedStencil(Node* root, const Pictures& p, bool inverted = false) {
    Sprite* stencil = Sprite::createWithTexture(p.panel.get());
    stencil->setPosition(100, 75);
    stencil->setScale(2.5f);
    auto* clip = ClippingNode::create(stencil);
    clip->setAlphaThreshold(0.5f);
    clip->setInverted(inverted);
    root->addChild(clip);
    return clip;
}

struct Scenery {
    const char* name;
    std::function<Node*(const Pictures&)> build;
    // Coded pictures over kCodedGround without overlaps: a cut picture may show neighbouring
    // texels. Otherwise the same pixels drawn cut as through the mask's part under the content,
    // and not compared with the whole mask.
    bool coded = false;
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
        {"stencil with upright pictures inside and across its rounded corners",
         [](const Pictures& p) {
             Node* root = ColorLayer::create(Color4B(60, 60, 20, 255), 200, 150);
             ClippingNode* clip = roundedStencil(root, p);
             put(clip, p.a.get(), 100, 75, 0, 1.5f);         // in the plain middle
             put(clip, p.a.get(), 35, 45, 0, 1.2f);          // across a corner
             put(clip, p.b.get(), 170, 110, 0, 1.8f);        // across the opposite corner
             put(clip, p.b.get(), 29, 104, 0, 2.3f, BlendMode::Additive);
             put(clip, p.a.get(), 150, 60, 0, 1.0f);
             put(clip, p.a.get(), 160, 50, 0, 1.6f);         // over the one before
             put(clip, p.b.get(), 45, 70, 0, 1.0f / 0.865f); // texel for pixel on this frame
             TintedPicture* tinted = TintedPicture::create(p.b.get(), 30, 24);
             tinted->setPosition(150, 95);                   // across a corner, two passes
             clip->addChild(tinted);
             auto* inner = ClippingRectangleNode::create(Rect(60, 40, 50, 40));
             clip->addChild(inner);
             put(inner, p.b.get(), 70, 50, 30, 3.0f);        // clipped and masked
             auto* outside = ClippingNode::create(Sprite::createWithTexture(p.panel.get()));
             outside->getStencil()->setPosition(60, 120);
             outside->setInverted(true);
             outside->setAlphaThreshold(0.5f);
             root->addChild(outside);
             put(outside, p.a.get(), 60, 120, 0, 3.0f);      // inverted: only around the panel
             return root;
         }},
        {"stencil with coded upright pictures across its rounded corners",
         [](const Pictures& p) {
             Node* root = ColorLayer::create(kCodedGround, 200, 150);
             ClippingNode* clip = roundedStencil(root, p);
             put(clip, p.codedA.get(), 100, 75, 0, 1.5f);
             put(clip, p.codedA.get(), 35, 45, 0, 1.2f);
             put(clip, p.codedB.get(), 170, 110, 0, 1.8f);
             put(clip, p.codedA.get(), 152, 58, 0, 0.8f);    // more texels than pixels
             put(clip, p.codedB.get(), 34, 106, 0, 2.4f);
             return root;
         },
         true},
        {"stencil with coded flipped pictures and one out of the frame",
         [](const Pictures& p) {
             Node* root = ColorLayer::create(kCodedGround, 200, 150);
             ClippingNode* clip = roundedStencil(root, p);
             put(clip, p.codedA.get(), 166, 36, 0, 1.7f)->setFlippedX(true);
             put(clip, p.codedB.get(), 38, 110, 0, 1.3f)->setFlippedY(true);
             put(clip, p.codedB.get(), 34, 40, 0, 1.6f)->setFlippedX(true);
             ClippingNode* around = roundedStencil(root, p, true);
             put(around, p.codedA.get(), 14, 140, 0, 2.0f); // reaching out of the frame
             return root;
         },
         true},
        {"stencil with coded rotated pictures across its rounded corners",
         [](const Pictures& p) {
             Node* root = ColorLayer::create(kCodedGround, 200, 150);
             ClippingNode* clip = roundedStencil(root, p);
             put(clip, p.codedA.get(), 100, 75, 12, 1.5f); // in the plain middle
             put(clip, p.codedA.get(), 35, 45, 10, 1.2f);
             put(clip, p.codedB.get(), 168, 108, -20, 1.8f);
             put(clip, p.codedB.get(), 150, 56, 5, 1.0f);
             put(clip, p.codedA.get(), 36, 104, 45, 1.6f);
             ClippingNode* around = roundedStencil(root, p, true);
             put(around, p.codedB.get(), 176, 32, 33, 1.4f); // around a corner, from outside
             return root;
         },
         true},
    };
    return all;
}

struct Frame {
    std::vector<uint8_t> pixels;
    SdlRenderBackend::FrameStats stats;
    uint32_t passes = 0; // commands, tinted ones twice
};

Frame drawWith(SdlRenderBackend& backend, const View& view, Node* root, bool merged,
               SdlRenderBackend::MaskDrawing masks) {
    Renderer r;
    r.setMergeCommands(merged);
    backend.setMaskDrawing(masks);
    root->visit(r, Affine::identity(), false);
    backend.present(r, view);
    Frame f;
    f.stats = backend.getFrameStats();
    for (const DrawCommand& c : r.commands()) f.passes += c.firstDark >= 0 ? 2 : 1;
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

// What a pixel of a coded scenery shows.
struct Shown {
    enum Kind { Ground, Texel, Other } kind = Other;
    int picture = 0, x = 0, y = 0;
};

Shown decode(const uint8_t* px) {
    Shown s;
    if (px[0] == kCodedGround.r && px[1] == kCodedGround.g && px[2] == kCodedGround.b) {
        s.kind = Shown::Ground;
        return s;
    }
    // A half transparent texel over the ground: value * a / 255 + ground * (255 - a) / 255, give
    // or take one for the blitter's rounding.
    auto over = [](int value, int ground) { return value * kCodedAlpha / 255 + ground * (255 - kCodedAlpha) / 255; };
    auto index = [&](uint8_t c, int ground, int& n) {
        for (n = 0; n < 32; ++n)
            if (std::abs(over(kCodeBase + kCodeStep * n, ground) - c) <= 1) return true;
        return false;
    };
    for (int p = 0; p < 2; ++p)
        if (std::abs(over(kCodedBlue[p], kCodedGround.b) - px[2]) <= 1) {
            s.picture = p;
            if (index(px[0], kCodedGround.r, s.x) && index(px[1], kCodedGround.g, s.y)) s.kind = Shown::Texel;
            return s;
        }
    return s;
}

// A coded frame against its reference: where they differ, both show a texel of the same picture
// at most one column and row apart, or the pixel is on the picture's outline in both (each shows
// the ground and a texel within a pixel of it); and at most one pixel in 50 differs. A piece
// missing, doubled, out of place or taking far texels fails.
::testing::AssertionResult nearTexels(const std::vector<uint8_t>& ref, const std::vector<uint8_t>& cut, int w) {
    if (ref.size() != cut.size()) return ::testing::AssertionFailure() << "frame sizes differ";
    const int h = static_cast<int>(ref.size() / 4) / w;
    auto at = [&](const std::vector<uint8_t>& f, int x, int y) { return &f[(static_cast<size_t>(y) * w + x) * 4]; };
    auto nearby = [&](const std::vector<uint8_t>& f, int x, int y, Shown::Kind kind) {
        for (int yy = std::max(0, y - 1); yy <= std::min(h - 1, y + 1); ++yy)
            for (int xx = std::max(0, x - 1); xx <= std::min(w - 1, x + 1); ++xx)
                if (decode(at(f, xx, yy)).kind == kind) return true;
        return false;
    };
    size_t diff = 0, texels = 0, shown = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t *p = at(ref, x, y), *q = at(cut, x, y);
            shown += decode(p).kind == Shown::Texel;
            if (std::memcmp(p, q, 4) == 0) continue;
            ++diff;
            Shown a = decode(p), b = decode(q);
            bool ok = false;
            if (a.kind == Shown::Texel && b.kind == Shown::Texel) {
                ok = a.picture == b.picture && std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1;
                texels += ok;
            } else if (a.kind != b.kind && a.kind != Shown::Other && b.kind != Shown::Other) {
                ok = nearby(ref, x, y, b.kind) && nearby(cut, x, y, a.kind);
            }
            if (!ok)
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") shows " << int(q[0]) << ","
                                                     << int(q[1]) << "," << int(q[2]) << " for " << int(p[0]) << ","
                                                     << int(p[1]) << "," << int(p[2]);
        }
    if (diff * 4 > shown) return ::testing::AssertionFailure() << diff << " of " << shown << " pixels differ";
    return ::testing::AssertionSuccess() << diff << " pixels differ, " << texels << " of them by a texel";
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
    const int w = static_cast<int>(out.width);
    for (const Scenery& s : sceneries()) {
        SCOPED_TRACE(s.name);
        RefPtr<Node> root(s.build(pics));
        using M = SdlRenderBackend::MaskDrawing;
        Frame plain = drawWith(backend, view, root.get(), false, M::WholeMask);
        Frame merged = drawWith(backend, view, root.get(), true, M::WholeMask);
        Frame perRect = drawWith(backend, view, root.get(), false, M::PerRectangle);
        Frame cut = drawWith(backend, view, root.get(), true, M::Cut);
        EXPECT_TRUE(samePixels(plain.pixels, merged.pixels, w)) << "merged commands";
        if (s.coded) {
            EXPECT_TRUE(nearTexels(perRect.pixels, cut.pixels, w)) << "cut, against the mask under the content";
            EXPECT_TRUE(nearTexels(plain.pixels, cut.pixels, w)) << "cut, against the whole mask";
        } else {
            EXPECT_TRUE(samePixels(perRect.pixels, cut.pixels, w)) << "cut, against the mask under the content";
        }
        EXPECT_GT(colours(cut.pixels), 8u);
        EXPECT_LT(cut.stats.submissions, plain.stats.submissions);
        EXPECT_LE(cut.stats.submissions, cut.passes); // at most one per command and pass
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
// blend makes one more, and masked content needs no more, wherever it lies on the mask.
TEST_F(RenderTest, SubmissionsFollowPictureChangesNotSprites) {
    Pictures pics;
    HeadlessFrame f({200, 150}, {200, 150});
    struct Case {
        const char* what;
        std::function<void(Node*)> fill;
        uint32_t submissions;
        bool cut = false; // masked sprites across several of the mask's rectangles
    };
    // A clipping node masked by the rounded panel, three times its size in the middle of the frame.
    auto roundedClip = [&](Node* root) {
        Sprite* stencil = Sprite::createWithTexture(pics.panel.get());
        stencil->setPosition(100, 75);
        stencil->setScale(3);
        auto* clip = ClippingNode::create(stencil);
        clip->setAlphaThreshold(0.5f);
        root->addChild(clip);
        return clip;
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
             Node* clip = roundedClip(root);
             for (int i = 0; i < 50; ++i) put(clip, pics.b.get(), 70.0f + static_cast<float>(i % 6) * 10, 75);
         },
         1},
        {"sprites across the rounded stencil's corners, upright and rotated, then an additive one",
         [&](Node* root) {
             Node* clip = roundedClip(root);
             for (int i = 0; i < 40; ++i)
                 put(clip, pics.b.get(), i % 2 ? 15.0f + i : 185.0f - i, i % 4 < 2 ? 35.0f : 115.0f, i % 3 ? 0.0f : 9.0f * i);
             put(clip, pics.a.get(), 20, 110, 0, 1.5f, BlendMode::Additive);
         },
         2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefPtr<Node> root(Node::create());
        c.fill(root.get());
        f.draw(root.get());
        EXPECT_EQ(f.backend->getFrameStats().submissions, c.submissions);
        EXPECT_EQ(f.backend->getFrameStats().textureChanges, c.submissions);
        EXPECT_EQ(f.backend->getFrameStats().trianglesCut > 0, c.cut);
        AutoreleasePool::instance().drain();
    }
}

} // namespace
