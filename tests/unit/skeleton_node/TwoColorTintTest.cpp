// A skeleton's two-colour (dark) tint on screen: a slot over a strip of four known texels drawn
// by SDL's software renderer, its pixels against the tint worked out by hand, for a straight and a
// premultiplied page, beside a slot without a dark colour; and the dark colour's timeline in the
// 3.x and 4.x forms moving the pixels.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SkeletonFilesFixture.h"
#include "engine/platform/View.h"
#include "engine/render/Renderer.h"
#include "engine/render/sdl/SdlRenderBackend.h"
#include "skeleton/node/SkeletonAnimation.h"

using skel::SkeletonAnimation;

namespace {

// The strip's texels: white, black, (200, 100, 50) opaque and the same at alpha 128.
const uint8_t kStraight[16] = {255, 255, 255, 255, 0, 0, 0, 255, 200, 100, 50, 255, 200, 100, 50, 128};
// The same premultiplied.
const uint8_t kPremultiplied[16] = {255, 255, 255, 255, 0, 0, 0, 255, 200, 100, 50, 255, 100, 50, 25, 128};

// "visor" (light cc99ff, dark 336600) over y 20..30 and "plain" (the same light, no dark) over
// y 5..15; both 40 wide, so texel i covers x 10 i .. 10 i + 10. "glow" keys the visor's dark
// colour from black at 0 s to white at 1 s, in the form `timeline` names.
std::string stripSkeleton(const std::string& version, const std::string& timeline, bool visorDark = true) {
    std::string key0 = timeline == "rgb2" ? R"("light": "cc99ff", "dark": "000000")"
                                          : R"("light": "cc99ffff", "dark": "000000")";
    std::string key1 = timeline == "rgb2" ? R"("light": "cc99ff", "dark": "ffffff")"
                                          : R"("light": "cc99ffff", "dark": "ffffff")";
    return R"({"skeleton": {"spine": ")" + version + R"("},
  "bones": [{"name": "root"}],
  "slots": [{"name": "visor", "bone": "root", "color": "cc99ffff", )" +
           (visorDark ? R"("dark": "336600", )" : "") + R"("attachment": "strip"},
            {"name": "plain", "bone": "root", "color": "cc99ffff", "attachment": "strip"}],
  "skins": [{"name": "default", "attachments": {
    "visor": {"strip": {"x": 20, "y": 25, "width": 40, "height": 10}},
    "plain": {"strip": {"x": 20, "y": 10, "width": 40, "height": 10}}}}],
  "animations": {"glow": {"slots": {"visor": {")" +
           timeline + R"(": [{"time": 0, )" + key0 + R"(}, {"time": 1, )" + key1 + R"(}]}}}}
})";
}

class TwoColorTint : public skelnode::SkeletonFilesFixture {
protected:
    void SetUp() override {
        SkeletonFilesFixture::SetUp();
        view_.setDesignResolutionSize(40, 40, eng::ResolutionPolicy::SHOW_ALL);
        ASSERT_TRUE(backend_);
    }

    SkeletonAnimation* load(const std::string& name, const std::string& json, const uint8_t* texels, bool pma) {
        writeFile("spine/" + name + ".json", json);
        writeFile("spine/" + name + ".atlas", "\n" + name + ".png\nsize: 16,1\nformat: RGBA8888\nfilter: Nearest,Nearest\n" +
                                                  (pma ? "pma: true\n" : "") + "strip\n  xy: 0, 0\n  size: 16, 1\n");
        // Each texel four columns wide: SDL's software renderer spreads a texture's columns over the
        // span of (width - 1), so single-column texels would not sit under their tenth of the slot.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 1, 32, SDL_PIXELFORMAT_RGBA32);
        EXPECT_TRUE(s);
        if (!s) return nullptr;
        for (int i = 0; i < 16; ++i) std::memcpy(static_cast<uint8_t*>(s->pixels) + i * 4, texels + (i / 4) * 4, 4);
        EXPECT_EQ(IMG_SavePNG(s, path("spine/" + name + ".png").c_str()), 0);
        SDL_FreeSurface(s);
        SkeletonAnimation* node =
            SkeletonAnimation::createWithJsonFile("spine/" + name + ".json", "spine/" + name + ".atlas", 1);
        EXPECT_FALSE(node->isEmpty());
        return node;
    }
    void draw(SkeletonAnimation* node) {
        renderer_.clear();
        node->visit(renderer_, eng::Affine::identity(), false);
        backend_->present(renderer_, view_);
        ASSERT_TRUE(backend_->readPixels(pixels_, w_, h_));
    }
    // The pixel at design point (x, y), y up.
    eng::Color4B at(int x, int y) const {
        const uint8_t* p = pixels_.data() + (static_cast<size_t>(39 - y) * w_ + x) * 4;
        return eng::Color4B(p[0], p[1], p[2], p[3]);
    }
    // The middle of texel i of the visor (row 25) or of the plain slot (row 10).
    eng::Color4B visor(int i) const { return at(10 * i + 5, 25); }
    eng::Color4B plain(int i) const { return at(10 * i + 5, 10); }

    static bool near(const eng::Color4B& a, const eng::Color4B& b, int tol = 2) {
        auto d = [](int x, int y) { return x > y ? x - y : y - x; };
        return d(a.r, b.r) <= tol && d(a.g, b.g) <= tol && d(a.b, b.b) <= tol;
    }
    static std::string str(const eng::Color4B& c) {
        return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
    }

    eng::View view_{"tint", {40, 40}};
    std::unique_ptr<eng::SdlRenderBackend> backend_ = eng::SdlRenderBackend::createHeadless({40, 40});
    eng::Renderer renderer_;
    std::vector<uint8_t> pixels_;
    int w_ = 0, h_ = 0;
};

TEST_F(TwoColorTint, SetupDarkColourLiftsTheTexturesDarkPartsOnStraightAndPremultipliedPages) {
    // Light L = (204, 153, 255), dark D = (51, 102, 0), over black.
    // Visor: rgb = (255 - t) * D / 255 + t * L / 255, times alpha:
    //   white -> L; black -> D; (200, 100, 50) -> (171, 122, 50); at alpha 128: (86, 61, 25).
    //   Premultiplied (100, 50, 25, 128): (128 - t) * D / 255 + t * L / 255 = (85.6, 61.2, 25).
    // Plain: t * L * alpha: (204, 153, 255), (0, 0, 0), (160, 60, 50), (80, 30, 25).
    const eng::Color4B visorWant[4] = {{204, 153, 255, 255}, {51, 102, 0, 255}, {171, 122, 50, 255}, {86, 61, 25, 255}};
    const eng::Color4B plainWant[4] = {{204, 153, 255, 255}, {0, 0, 0, 255}, {160, 60, 50, 255}, {80, 30, 25, 255}};
    for (bool pma : {false, true}) {
        SCOPED_TRACE(pma ? "premultiplied page" : "straight page");
        SkeletonAnimation* node = load(pma ? "StripPma" : "Strip", stripSkeleton("4.1.00", "rgba2"),
                                       pma ? kPremultiplied : kStraight, pma);
        draw(node);
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(near(visor(i), visorWant[i])) << "visor texel " << i << ": " << str(visor(i));
            EXPECT_TRUE(near(plain(i), plainWant[i])) << "plain texel " << i << ": " << str(plain(i));
        }
        // The visor is tinted, the plain slot is not: two commands, the plain one submitted once.
        ASSERT_EQ(renderer_.commands().size(), 2u);
        EXPECT_GE(renderer_.commands()[0].firstDark, 0);
        EXPECT_EQ(renderer_.commands()[1].firstDark, -1);
        EXPECT_EQ(backend_->getFrameStats().submissions, 3u);
    }
}

TEST_F(TwoColorTint, SlotsWithoutADarkColourDrawAsBefore) {
    SkeletonAnimation* node = load("Untinted", stripSkeleton("4.1.00", "rgba2", false), kStraight, false);
    draw(node);
    // Both slots share the page and blend mode: one command, one submission, no tint.
    ASSERT_EQ(renderer_.commands().size(), 1u);
    EXPECT_EQ(renderer_.commands()[0].firstDark, -1);
    EXPECT_TRUE(renderer_.darkColors().empty());
    EXPECT_EQ(backend_->getFrameStats().submissions, 1u);
    EXPECT_TRUE(near(visor(1), eng::Color4B(0, 0, 0, 255), 0)) << str(visor(1));
    EXPECT_TRUE(near(visor(2), eng::Color4B(160, 60, 50, 255))) << str(visor(2));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(near(visor(i), plain(i), 0)) << i;
}

TEST_F(TwoColorTint, DarkColourTimelineMovesThePixelsInEveryForm) {
    struct Form {
        const char* version;
        const char* timeline;
    };
    for (const Form& f : {Form{"3.8.99", "twoColor"}, Form{"4.1.00", "rgba2"}, Form{"4.1.00", "rgb2"}}) {
        SCOPED_TRACE(std::string(f.version) + " " + f.timeline);
        SkeletonAnimation* node =
            load(std::string("Glow_") + f.timeline, stripSkeleton(f.version, f.timeline), kStraight, false);
        ASSERT_TRUE(node->setAnimation(0, "glow", false));
        // Setup dark (51, 102, 0); the key at 0 s makes it black; halfway it is (128, 128, 128);
        // at the end white.
        draw(node);
        EXPECT_TRUE(near(visor(1), eng::Color4B(51, 102, 0, 255))) << "setup: " << str(visor(1));
        node->update(0);
        draw(node);
        EXPECT_TRUE(near(visor(1), eng::Color4B(0, 0, 0, 255))) << "0 s: " << str(visor(1));
        EXPECT_TRUE(near(visor(2), eng::Color4B(160, 60, 50, 255))) << "0 s: " << str(visor(2));
        node->update(0.5f);
        draw(node);
        // (255 - t) * 127.5 / 255 + t * L / 255 for t = (200, 100, 50): (188, 138, 153).
        EXPECT_TRUE(near(visor(1), eng::Color4B(128, 128, 128, 255))) << "0.5 s: " << str(visor(1));
        EXPECT_TRUE(near(visor(2), eng::Color4B(188, 138, 153, 255))) << "0.5 s: " << str(visor(2));
        node->update(0.5f);
        draw(node);
        EXPECT_TRUE(near(visor(1), eng::Color4B(255, 255, 255, 255))) << "1 s: " << str(visor(1));
        // The light is unchanged, and so is the plain slot.
        EXPECT_TRUE(near(visor(0), eng::Color4B(204, 153, 255, 255))) << str(visor(0));
        EXPECT_TRUE(near(plain(1), eng::Color4B(0, 0, 0, 255), 0)) << str(plain(1));
    }
}

} // namespace
