// Cost of presenting frames through the SDL back end headless (software renderer), and of the
// stencil path: a robot-strip-like scene with one clipping node whose stencil is a rounded
// panel picture (alpha threshold 0) and three moving pictures inside it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Ref.h"
#include "engine/platform/View.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/sdl/SdlRenderBackend.h"
#include "engine/render/sdl/StencilCoverage.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace {

// Pixels are four bytes each, row by row. The radius must satisfy 2 * cornerRadius <= w - 1, and
// the same for h, because std::clamp needs its lower bound not above its upper one. A radius of 0
// makes the whole picture opaque.
RefPtr<Texture2D> picture(int w, int h, int cornerRadius, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rounded rectangle: transparent outside the rounded corners.
            int cx = std::clamp(x, cornerRadius, w - 1 - cornerRadius), cy = std::clamp(y, cornerRadius, h - 1 - cornerRadius);
            // The clamp gives the nearest point of the inner rectangle, and a pixel counts if it
            // lies within the radius of it. For 1100 x 300 with radius 40, pixel (0, 0) is
            // measured from (40, 40): 3200 > 1600, transparent. Pixel (0, 150) is measured from
            // (40, 150): 1600 <= 1600, opaque.
            bool inside = (x - cx) * (x - cx) + (y - cy) * (y - cy) <= cornerRadius * cornerRadius;
            uint8_t* p = px.data() + (static_cast<size_t>(y) * w + x) * 4;
            p[0] = r, p[1] = g, p[2] = b, p[3] = inside ? 255 : 0;
        }
    return RefPtr<Texture2D>(Texture2D::createWithPixels(w, h, std::move(px)));
}

// The RefPtr members keep the textures and the node tree alive through the benchmark; stencil and
// robots are plain pointers into that tree and are valid as long as root is. stencil stays null
// when the scene has no clipping node.
struct StripScene {
    RefPtr<Texture2D> bg = picture(1664, 768, 0, 40, 60, 90);
    RefPtr<Texture2D> panel = picture(1100, 300, 40, 255, 255, 255);
    RefPtr<Texture2D> robot = picture(300, 280, 20, 200, 120, 40);
    RefPtr<Node> root{Scene::create()};
    Sprite* stencil = nullptr;
    std::vector<Sprite*> robots;

    explicit StripScene(bool withClip) {
        Sprite* back = Sprite::createWithTexture(bg.get());
        back->setPosition(832, 384);
        root->addChild(back);
        Node* holder = root.get();
        if (withClip) {
            stencil = Sprite::createWithTexture(panel.get());
            // The scaled panel covers 825 x 225 design points, less than the 280-point height of
            // the robots and less than the span of the three, so the mask really cuts them.
            stencil->setScale(0.75f);
            ClippingNode* clip = ClippingNode::create(stencil);
            clip->setAlphaThreshold(0);
            clip->setPosition(832, 320);
            root->addChild(clip);
            holder = clip;
        }
        for (int i = 0; i < 3; ++i) {
            Sprite* s = Sprite::createWithTexture(robot.get());
            // Children of the clipping node are placed relative to it, at (832, 320). Both
            // branches give the same places on screen: 832 - 350 = 482, then 832 and 1182, so runs
            // with and without the mask compare like with like.
            s->setPosition(withClip ? -350.0f + 350.0f * i : 482.0f + 350.0f * i, withClip ? 0.0f : 320.0f);
            holder->addChild(s);
            robots.push_back(s);
        }
    }
};

void presentLoop(benchmark::State& state, bool withClip, bool moveStencil,
                 SdlRenderBackend::MaskDrawing masks = SdlRenderBackend::MaskDrawing::Cut) {
    View view("bench", {1280, 720});
    // Fixing the height gives a scale of 720 / 768 = 0.9375, the factor the mask benchmarks below
    // apply by hand.
    view.setDesignResolutionSize(1664, 768, ResolutionPolicy::FIXED_HEIGHT);
    auto backend = SdlRenderBackend::createHeadless(view.getFrameSize());
    backend->setMaskDrawing(masks);
    StripScene scene(withClip);
    Renderer r;
    int frame = 0;
    // These are overwritten in each iteration, so the counters describe the last frame and are not
    // sums.
    uint64_t rects = 0, submissions = 0, changes = 0, cut = 0, pieces = 0;
    for (auto _ : state) {
        ++frame;
        // Odd frames add 1 and even frames take it away, so the pictures change place in each
        // frame without drifting off over a long run.
        for (size_t i = 0; i < scene.robots.size(); ++i)
            scene.robots[i]->setPositionX(scene.robots[i]->getPositionX() + (frame % 2 ? 1.0f : -1.0f));
        // Steps the stencil through offsets 0 to 6, so its mask differs from the previous frame's
        // and cannot simply be reused.
        if (moveStencil && scene.stencil) scene.stencil->setPositionX(static_cast<float>(frame % 7));
        r.clear();
        // The tree is visited directly and not through the Director, so no actions or scheduler
        // work enter the time.
        scene.root->visit(r, Affine::identity(), false);
        backend->present(r, view);
        rects = backend->getFrameStats().stencilRects;
        submissions = backend->getFrameStats().submissions;
        changes = backend->getFrameStats().textureChanges;
        cut = backend->getFrameStats().trianglesCut;
        pieces = backend->getFrameStats().pieceTriangles;
    }
    state.counters["stencil_rects"] = static_cast<double>(rects);
    state.counters["submissions"] = static_cast<double>(submissions);
    state.counters["texture_changes"] = static_cast<double>(changes);
    state.counters["triangles_cut"] = static_cast<double>(cut);
    state.counters["piece_triangles"] = static_cast<double>(pieces);
    // No Director frame runs in this loop to empty the pool, so it is drained here, outside the
    // timing.
    AutoreleasePool::instance().drain();
}

// The baseline: the same pictures without a clipping node, so the difference to the next benchmark
// is the price of the mask.
void BM_PresentSpritesOnly(benchmark::State& state) { presentLoop(state, false, false); }
void BM_PresentStripStaticStencil(benchmark::State& state) { presentLoop(state, true, false); }
// The same drawn as before the content was cut: once per rectangle of the mask under it.
void BM_PresentStripStaticStencilPerRectangle(benchmark::State& state) {
    presentLoop(state, true, false, SdlRenderBackend::MaskDrawing::PerRectangle);
}
void BM_PresentStripMovingStencil(benchmark::State& state) { presentLoop(state, true, true); }

// Rasterising the strip's mask alone (what a moving stencil costs per frame).
void BM_RasteriseStripMask(benchmark::State& state) {
    RefPtr<Texture2D> panel = picture(1100, 300, 40, 255, 255, 255);
    // The panel at 0.75 of 1100 x 300 design points on a 720-pixel-high frame (scale 0.9375).
    float w = 1100 * 0.75f * 0.9375f, h = 300 * 0.75f * 0.9375f, x = 250, y = 300;
    MaskVertex a{x, y, 0, 0, 255}, b{x + w, y, 1, 0, 255}, c{x, y + h, 0, 1, 255}, d{x + w, y + h, 1, 1, 255};
    // One pixel of margin before the strip and at least one after it. The width is 773.4, so the
    // area runs from 249 to 249 + 776 = 1025, past the strip's right edge at 1023.4.
    PixelRect area{static_cast<int>(x) - 1, static_cast<int>(y) - 1, static_cast<int>(w) + 3, static_cast<int>(h) + 3};
    size_t rects = 0;
    for (auto _ : state) {
        // A fresh map in each pass, so its construction is part of the measured cost.
        CoverageMap m(area);
        // The two triangles share the edge from b to c and together cover the whole strip.
        m.addTriangle(a, b, c, panel.get(), 0, area);
        m.addTriangle(c, b, d, panel.get(), 0, area);
        auto r = m.toRects();
        rects = r.size();
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["rects"] = static_cast<double>(rects);
    AutoreleasePool::instance().drain();
}

// Cutting the strip's content to its mask alone (the CPU work a masked frame adds): the three
// pictures (upright: /0 for the software renderer, /1 for a float one; turned by 20 degrees: /2,
// /3) as one command over the mask's rectangles, the outer ones across the rounded ends.
void BM_CutStripContent(benchmark::State& state) {
    RefPtr<Texture2D> panel = picture(1100, 300, 40, 255, 255, 255);
    float w = 1100 * 0.75f * 0.9375f, h = 300 * 0.75f * 0.9375f, x = 250, y = 300;
    MaskVertex a{x, y, 0, 0, 255}, b{x + w, y, 1, 0, 255}, c{x, y + h, 0, 1, 255}, d{x + w, y + h, 1, 1, 255};
    PixelRect area{static_cast<int>(x) - 1, static_cast<int>(y) - 1, static_cast<int>(w) + 3, static_cast<int>(h) + 3};
    CoverageMap m(area);
    m.addTriangle(a, b, c, panel.get(), 0, area);
    m.addTriangle(c, b, d, panel.get(), 0, area);
    const std::vector<PixelRect> rects = m.toRects();
    // The argument carries two choices: 2 and 3 turn the pictures, and even values select the
    // software rules. So 3 means turned with float rules.
    const bool turned = state.range(0) >= 2;
    RasterRules rules;
    rules.software = state.range(0) % 2 == 0;
    rules.textureW = 300, rules.textureH = 280;
    std::vector<ContentVertex> verts;
    std::vector<int> idx;
    const float pw = 300 * 0.9375f, ph = 280 * 0.9375f, cx = x + w / 2, cy = y + h / 2;
    // 0.35 radians is about 20 degrees.
    const float ca = turned ? std::cos(0.35f) : 1, sa = turned ? std::sin(0.35f) : 0;
    for (int i = 0; i < 3; ++i) {
        const float px = cx + (i - 1) * 350 * 0.9375f;
        const int base = static_cast<int>(verts.size());
        const float corners[4][4] = {{-1, 1, 0, 1}, {1, 1, 1, 1}, {-1, -1, 0, 0}, {1, -1, 1, 0}};
        for (const auto& k : corners) {
            const float dx = k[0] * pw / 2, dy = k[1] * ph / 2;
            // Turns the corner offset about the picture's own centre, then moves it there.
            // Upright, ca = 1 and sa = 0 leave the offset as it is.
            verts.push_back(ContentVertex{px + dx * ca - dy * sa, cy + dx * sa + dy * ca, 255, 255, 255, 255, k[2], k[3]});
        }
        // base shifts the indices to this picture's four corners: the second picture has base 4
        // and adds 4, 5, 6, 6, 5, 7. The three together make 12 vertices and 18 indices.
        for (int j : {0, 1, 2, 2, 1, 3}) idx.push_back(base + j);
    }
    MaskClipper clipper;
    for (auto _ : state) {
        clipper.cut(rules, rects, verts.data(), static_cast<uint32_t>(verts.size()), idx.data(),
                    static_cast<uint32_t>(idx.size()));
        benchmark::DoNotOptimize(clipper.indices().data());
    }
    state.counters["rects"] = static_cast<double>(rects.size());
    state.counters["triangles_cut"] = clipper.trianglesCut();
    state.counters["piece_triangles"] = clipper.piecesMade();
    AutoreleasePool::instance().drain();
}

} // namespace

BENCHMARK(BM_PresentSpritesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentStripStaticStencil)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentStripStaticStencilPerRectangle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentStripMovingStencil)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RasteriseStripMask)->Unit(benchmark::kMillisecond);
// Runs the arguments 0, 1, 2 and 3 as separate benchmarks.
BENCHMARK(BM_CutStripContent)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
