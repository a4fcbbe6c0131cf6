// Two-colour tint through SDL's software renderer: the light pass and the added dark companion
// against the tint's formula worked out by hand, the renderer's merge rules for tinted calls, and
// the companion's life with its texture.
#include <gtest/gtest.h>

#include "RenderTestSupport.h"

using namespace rendertest;

namespace {

// Light (0.8, 0.6, 1.0) and dark (0.2, 0.4, 0.0) as bytes.
constexpr Color4B kLight{204, 153, 255, 255};
constexpr Color4B kDark{51, 102, 0, 255};

// A 40 x 40 frame at one pixel per design unit.
struct TintFrame {
    TintFrame() : view("tint", {40, 40}), backend(SdlRenderBackend::createHeadless({40, 40})) {
        view.setDesignResolutionSize(40, 40, ResolutionPolicy::SHOW_ALL);
    }
    // The axis-aligned quad [x0, x1] x [y0, y1] showing the whole texture, in one colour.
    static void quad(Vertex out[4], float x0, float y0, float x1, float y1, Color4B color) {
        out[0] = {{x0, y0}, color, {0, 1}};
        out[1] = {{x1, y0}, color, {1, 1}};
        out[2] = {{x0, y1}, color, {0, 0}};
        out[3] = {{x1, y1}, color, {1, 0}};
    }
    void background(Color4B c) {
        Vertex q[4];
        quad(q, 0, 0, 40, 40, c);
        renderer.addQuad(nullptr, q);
    }
    void tinted(Texture2D* tex, float x0, float y0, float x1, float y1, Color4B light, Color4B dark,
                BlendMode blend = BlendMode::Normal) {
        static const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
        Vertex q[4];
        quad(q, x0, y0, x1, y1, light);
        renderer.addTintedTriangles(tex, q, 4, idx, 6, dark, blend);
    }
    void present() {
        backend->present(renderer, view);
        ASSERT_TRUE(backend->readPixels(pixels, w, h));
    }
    // The pixel at design point (x, y) (y up).
    Color4B at(int x, int y) const {
        const uint8_t* p = pixels.data() + (static_cast<size_t>(39 - y) * w + x) * 4;
        return Color4B(p[0], p[1], p[2], p[3]);
    }

    View view;
    std::unique_ptr<SdlRenderBackend> backend;
    Renderer renderer;
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
};

struct PixelCase {
    const char* name;
    Color4B texel; // as stored in the texture
    bool premultiplied;
    Color4B light, dark;
    BlendMode blend;
    Color4B background;
    Color4B expected;
};

void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.name; }

class TintPixels : public RenderTest, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(TintPixels, MatchTheFormula) {
    const PixelCase& c = GetParam();
    TintFrame f;
    auto tex = solidTexture(4, 4, c.texel);
    tex->setPremultipliedAlpha(c.premultiplied);
    f.background(c.background);
    f.tinted(tex.get(), 10, 10, 30, 30, c.light, c.dark, c.blend);
    f.present();
    EXPECT_TRUE(near(f.at(20, 20), c.expected, 2)) << c.name << ": " << str(f.at(20, 20));
    EXPECT_TRUE(near(f.at(5, 5), c.background, 0)) << c.name << ": outside the quad";
}

// out.rgb = (1 - t) * dark + t * light, alpha = t.a * light.a, blended normally; premultiplied:
// out.rgb = (t.a - t) * dark + t * light. With t = (200, 100, 50):
//   r = (55 * 51 + 200 * 204) / 255 = 171, g = (155 * 102 + 100 * 153) / 255 = 122,
//   b = (205 * 0 + 50 * 255) / 255 = 50.
// At alpha 128/255 over blue: (171, 122, 50) * 0.502 + (0, 0, 255) * 0.498 = (86, 61, 152).
// Premultiplied (100, 50, 25, 128): r = (28 * 51 + 100 * 204) / 255 = 85.6, g = (78 * 102 +
// 50 * 153) / 255 = 61.2, b = 25; plus blue * 0.498: (86, 61, 152).
INSTANTIATE_TEST_SUITE_P(
    Cases, TintPixels,
    ::testing::Values(
        PixelCase{"white texel shows the light", kWhite, false, kLight, kDark, BlendMode::Normal, kBlue, kLight},
        PixelCase{"black texel shows the dark", kBlack, false, kLight, kDark, BlendMode::Normal, kBlue, kDark},
        PixelCase{"mid texel mixes both", {200, 100, 50, 255}, false, kLight, kDark, BlendMode::Normal, kBlue,
                  {171, 122, 50, 255}},
        PixelCase{"half transparent texel", {200, 100, 50, 128}, false, kLight, kDark, BlendMode::Normal, kBlue,
                  {86, 61, 152, 255}},
        PixelCase{"half light alpha", {200, 100, 50, 255}, false, {204, 153, 255, 128}, kDark, BlendMode::Normal,
                  kBlue, {86, 61, 152, 255}},
        PixelCase{"premultiplied opaque", {200, 100, 50, 255}, true, kLight, kDark, BlendMode::Normal, kBlue,
                  {171, 122, 50, 255}},
        PixelCase{"premultiplied half transparent", {100, 50, 25, 128}, true, kLight, kDark, BlendMode::Normal, kBlue,
                  {86, 61, 152, 255}},
        // Additive: (171, 122, 50) added to (0, 0, 128).
        PixelCase{"additive", {200, 100, 50, 255}, false, kLight, kDark, BlendMode::Additive, {0, 0, 128, 255},
                  {171, 122, 178, 255}},
        PixelCase{"screen is drawn additive", {200, 100, 50, 255}, false, kLight, kDark, BlendMode::Screen,
                  {0, 0, 128, 255}, {171, 122, 178, 255}},
        // Multiply shows the light tint only: (200, 200, 200) * (160, 60, 50) / 255.
        PixelCase{"multiply keeps the light only", {200, 100, 50, 255}, false, kLight, kDark, BlendMode::Multiply,
                  {200, 200, 200, 255}, {125, 47, 39, 255}},
        PixelCase{"black dark changes nothing", {200, 100, 50, 255}, false, kLight, {0, 0, 0, 255}, BlendMode::Normal,
                  kBlue, {160, 60, 50, 255}}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (auto& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

TEST_F(RenderTest, UntexturedTintedTrianglesShowTheLightColour) {
    TintFrame f;
    f.background(kBlue);
    f.tinted(nullptr, 10, 10, 30, 30, kLight, kDark);
    f.present();
    EXPECT_TRUE(near(f.at(20, 20), kLight, 1)) << str(f.at(20, 20));
}

TEST_F(RenderTest, UntintedCommandsAreSubmittedOnceAndTintedTwice) {
    TintFrame f;
    auto tex = solidTexture(4, 4, Color4B(200, 100, 50, 255));
    Vertex q[4];
    TintFrame::quad(q, 0, 0, 20, 20, kLight);
    f.renderer.addQuad(tex.get(), q);
    f.present();
    EXPECT_EQ(f.backend->getFrameStats().submissions, 1u);
    EXPECT_EQ(f.renderer.commands()[0].firstDark, -1);
    EXPECT_TRUE(f.renderer.darkColors().empty());
    EXPECT_TRUE(near(f.at(10, 10), Color4B(160, 60, 50, 255), 1)) << str(f.at(10, 10));

    f.renderer.clear();
    f.tinted(tex.get(), 0, 0, 20, 20, kLight, kDark);
    f.present();
    EXPECT_EQ(f.backend->getFrameStats().submissions, 2u);
    EXPECT_TRUE(near(f.at(10, 10), Color4B(171, 122, 50, 255), 2)) << str(f.at(10, 10));
}

// ---- merging ----

struct MergeCase {
    const char* name;
    // Second call: its quad's lower-left x, whether it is tinted, its blend, whether it uses another texture.
    float secondX;
    bool secondTinted;
    BlendMode blend;
    bool otherTexture;
    size_t commands;
};

void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }

class TintMerging : public RenderTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(TintMerging, JoinOnlyWhereThePassesCannotDisagree) {
    const MergeCase& c = GetParam();
    TintFrame f;
    auto tex = solidTexture(4, 4, kWhite);
    auto other = solidTexture(4, 4, kWhite);
    const Color4B dark2(10, 20, 30, 255);
    f.tinted(tex.get(), 0, 0, 10, 10, kLight, kDark, c.blend);
    Texture2D* t2 = c.otherTexture ? other.get() : tex.get();
    if (c.secondTinted) {
        f.tinted(t2, c.secondX, 0, c.secondX + 10, 10, kLight, dark2, c.blend);
    } else {
        Vertex q[4];
        TintFrame::quad(q, c.secondX, 0, c.secondX + 10, 10, kLight);
        f.renderer.addQuad(t2, q, c.blend);
    }
    const auto& cmds = f.renderer.commands();
    ASSERT_EQ(cmds.size(), c.commands) << c.name;
    // Every tinted vertex finds its own dark colour.
    const auto& darks = f.renderer.darkColors();
    uint32_t tintedSeen = 0;
    for (const DrawCommand& cmd : cmds) {
        if (cmd.firstDark < 0) continue;
        ASSERT_LE(static_cast<size_t>(cmd.firstDark) + cmd.vertexCount, darks.size());
        for (uint32_t k = 0; k < cmd.vertexCount; ++k, ++tintedSeen)
            EXPECT_EQ(darks[static_cast<size_t>(cmd.firstDark) + k], tintedSeen < 4 ? kDark : dark2) << c.name;
    }
    EXPECT_EQ(tintedSeen, c.secondTinted ? 8u : 4u);
    if (!c.secondTinted) {
        EXPECT_EQ(cmds.back().firstDark, -1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TintMerging,
    ::testing::Values(MergeCase{"apart", 20, true, BlendMode::Normal, false, 1},
                      MergeCase{"touching", 10, true, BlendMode::Normal, false, 1},
                      MergeCase{"overlapping", 5, true, BlendMode::Normal, false, 2},
                      MergeCase{"overlapping additive", 5, true, BlendMode::Additive, false, 1},
                      MergeCase{"other texture", 20, true, BlendMode::Normal, true, 2},
                      MergeCase{"then untinted", 20, false, BlendMode::Normal, false, 2}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (auto& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

TEST_F(RenderTest, UntintedThenTintedAndMaskCommandsStayApart) {
    TintFrame f;
    auto tex = solidTexture(4, 4, kWhite);
    Vertex q[4];
    TintFrame::quad(q, 0, 0, 10, 10, kLight);
    f.renderer.addQuad(tex.get(), q);
    f.tinted(tex.get(), 20, 0, 30, 10, kLight, kDark);
    ASSERT_EQ(f.renderer.commands().size(), 2u);
    EXPECT_EQ(f.renderer.commands()[0].firstDark, -1);
    EXPECT_EQ(f.renderer.commands()[1].firstDark, 0);
    // A mask is coverage only: a tinted call recorded into it carries no tint.
    f.renderer.beginStencilMask(0, false);
    f.tinted(tex.get(), 0, 20, 10, 30, kLight, kDark);
    f.renderer.endStencilMask();
    ASSERT_EQ(f.renderer.maskCommands().size(), 1u);
    EXPECT_EQ(f.renderer.maskCommands()[0].firstDark, -1);
    EXPECT_EQ(f.renderer.darkColors().size(), 4u);
}

TEST_F(RenderTest, OverlappingTintedSlotsCoverEachOtherLikeSeparateDraws) {
    // The second, opaque quad covers the first one's right half: there only its own tint shows,
    // none of the first one's dark pass. Where they are apart each shows its own.
    TintFrame f;
    auto tex = solidTexture(4, 4, Color4B(200, 100, 50, 255));
    f.background(kBlack);
    f.tinted(tex.get(), 0, 10, 20, 30, kLight, kDark);
    f.tinted(tex.get(), 10, 10, 30, 30, kLight, kWhite);
    // Merged commands with one frame's draws on top of another's (order check): a third quad
    // apart from both joins the second.
    f.tinted(tex.get(), 32, 10, 38, 30, kLight, kWhite);
    EXPECT_EQ(f.renderer.commands().size(), 3u); // background, first, second + third
    f.present();
    // (55 * 255 + 200 * 204) / 255 = 215, (155 * 255 + 100 * 153) / 255 = 215, (205 * 255 + 50 * 255) / 255 = 255
    const Color4B secondColour(215, 215, 255, 255);
    EXPECT_TRUE(near(f.at(5, 20), Color4B(171, 122, 50, 255), 2)) << str(f.at(5, 20));
    EXPECT_TRUE(near(f.at(15, 20), secondColour, 2)) << str(f.at(15, 20));
    EXPECT_TRUE(near(f.at(25, 20), secondColour, 2)) << str(f.at(25, 20));
    EXPECT_TRUE(near(f.at(35, 20), secondColour, 2)) << str(f.at(35, 20));
    // The same frame drawn with every call as its own command gives the same pixels.
    std::vector<uint8_t> merged = f.pixels;
    f.renderer.clear();
    f.renderer.setMergeCommands(false);
    f.background(kBlack);
    f.tinted(tex.get(), 0, 10, 20, 30, kLight, kDark);
    f.tinted(tex.get(), 10, 10, 30, 30, kLight, kWhite);
    f.tinted(tex.get(), 32, 10, 38, 30, kLight, kWhite);
    f.present();
    EXPECT_TRUE(f.pixels == merged);
}

// ---- the companion's life ----

TEST_F(RenderTest, DarkCompanionFollowsItsTexturesPixelsAndLifetime) {
    auto tex = solidTexture(4, 4, kBlack);
    {
        TintFrame f;
        f.tinted(tex.get(), 0, 0, 40, 40, kLight, kDark);
        f.present();
        EXPECT_TRUE(near(f.at(20, 20), kDark, 1)) << str(f.at(20, 20));
        // New pixels make a new companion: a white texel shows the light alone.
        std::vector<uint8_t> white(4 * 4 * 4, 255);
        tex->replacePixels(4, 4, white);
        f.present();
        EXPECT_TRUE(near(f.at(20, 20), kLight, 1)) << str(f.at(20, 20));
        // Marking the pixels premultiplied uploads both again: (128, 128, 128, 128) is white at half alpha.
        std::vector<uint8_t> half(4 * 4 * 4, 128);
        tex->replacePixels(4, 4, half);
        tex->setPremultipliedAlpha(true);
        f.present();
        // (204, 153, 255) * 0.502
        EXPECT_TRUE(near(f.at(20, 20), Color4B(102, 77, 128, 255), 2)) << str(f.at(20, 20));
    }
    // The back end went first; the texture forgot both of its SDL textures.
    EXPECT_EQ(tex->backendHandle, nullptr);
    // A texture that goes first frees its companion with it (the sanitizer build checks the frees).
    TintFrame g;
    {
        auto shortLived = solidTexture(4, 4, kBlack);
        g.tinted(shortLived.get(), 0, 0, 40, 40, kLight, kDark);
        g.present();
        EXPECT_TRUE(near(g.at(20, 20), kDark, 1));
        g.renderer.clear();
    }
    AutoreleasePool::instance().drain();
    g.tinted(tex.get(), 0, 0, 40, 40, kLight, kDark);
    g.present();
    EXPECT_TRUE(near(g.at(20, 20), Color4B(102, 77, 128, 255), 2)) << str(g.at(20, 20));
}

} // namespace
