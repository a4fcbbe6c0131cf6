#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>

#include "RenderTestSupport.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace eng;
using namespace rendertest;

namespace {

// A 128 x 96 red sprite with its lower-left corner at design (256, 192) over a white layer
// bigger than the design area (what falls outside the design area must not show in the bars).
void drawRedSpriteOnWhite(HeadlessFrame& f) {
    auto tex = solidTexture(128, 96, kRed);
    Node* root = Node::create();
    root->addChild(ColorLayer::create(Color4B(255, 255, 255, 255), 3000, 3000), -1);
    root->getChildren()[0]->setPosition(-1000, -1000);
    Sprite* sp = Sprite::createWithTexture(tex.get());
    sp->setAnchorPoint(Vec2(0, 0));
    sp->setPosition(256, 192);
    root->addChild(sp);
    f.draw(root);
}

// One frame size and the pixel box expected on it. x1 and y1 are exclusive, so the box holds (x1 -
// x0) * (y1 - y0) pixels.
struct ScreenShape {
    const char* name;
    Size frame;
    // Where a 128 x 96 sprite with its lower-left corner at design (256, 192) lands, in pixels
    // from the top left, for a 1024 x 768 design shown whole.
    int x0, y0, x1, y1;
    int barWidth; // black bars left and right
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const ScreenShape& s, std::ostream* os) { *os << s.name; }

class ScreenShapes : public RenderTest, public ::testing::WithParamInterface<ScreenShape> {};

TEST_P(ScreenShapes, SpriteLandsOnItsPixelsAndBarsStayBlack) {
    const ScreenShape& s = GetParam();
    HeadlessFrame f(s.frame, Size(1024, 768), ResolutionPolicy::SHOW_ALL);
    drawRedSpriteOnWhite(f);

    ASSERT_EQ(f.w, static_cast<int>(s.frame.width));
    EXPECT_EQ(f.count(s.x0, s.y0, s.x1, s.y1, kRed), (s.x1 - s.x0) * (s.y1 - s.y0)) << s.name;
    // One pixel outside each edge is the white layer, not the sprite.
    for (auto [x, y] : {std::pair{s.x0 - 1, s.y0 + 5}, {s.x1, s.y0 + 5}, {s.x0 + 5, s.y0 - 1}, {s.x0 + 5, s.y1}})
        EXPECT_TRUE(near(f.px(x, y), kWhite)) << s.name << " at " << x << "," << y << " " << str(f.px(x, y));
    if (s.barWidth > 0) {
        EXPECT_EQ(f.count(0, 0, s.barWidth, f.h, kBlack), s.barWidth * f.h) << s.name;
        EXPECT_EQ(f.count(f.w - s.barWidth, 0, f.w, f.h, kBlack), s.barWidth * f.h) << s.name;
        EXPECT_TRUE(near(f.px(s.barWidth, 0), kWhite));
    }
    EXPECT_EQ(f.countAll(kRed), 0 + (s.x1 - s.x0) * (s.y1 - s.y0));
}

// For 16:9 the left edge is 160 + 256 * 0.9375 = 400 and the right is 160 + 384 * 0.9375 = 520.
// Rows count down from the top: 720 - 288 * 0.9375 = 450 and 720 - 192 * 0.9375 = 540.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ScreenShapes,
    ::testing::Values(ScreenShape{"4:3", {1024, 768}, 256, 480, 384, 576, 0},
                      // scale 720/768 = 0.9375, design width 960 px centred
                      ScreenShape{"16:9", {1280, 720}, 400, 450, 520, 540, 160},
                      ScreenShape{"2.4:1", {1728, 720}, 624, 450, 744, 540, 384}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so "2.4:1"
        // becomes "r2_4_1".
        std::string n = info.param.name;
        for (auto& c : n)
            if (c == ':' || c == '.') c = '_';
        return "r" + n;
    });

// A 1024 x 768 frame shown on outputs of other shapes (a resized window): the picture scales
// evenly and sits between black bars, and a tap on the output maps back to the design point
// drawn under it.
struct ResizedOutput {
    const char* name;
    Size output;
    // Where a 128 x 96 sprite with its lower-left corner at design (256, 192) lands, in pixels
    // from the top left of the output.
    int x0, y0, x1, y1;
    int barLeft, barTop;
};

void PrintTo(const ResizedOutput& s, std::ostream* os) { *os << s.name; }

class ResizedOutputs : public RenderTest, public ::testing::WithParamInterface<ResizedOutput> {};

TEST_P(ResizedOutputs, PictureKeepsItsShapeBetweenBars) {
    const ResizedOutput& s = GetParam();
    HeadlessFrame f(Size(1024, 768), Size(1024, 768), ResolutionPolicy::SHOW_ALL, s.output);
    drawRedSpriteOnWhite(f);

    ASSERT_EQ(f.w, static_cast<int>(s.output.width));
    const int area = (s.x1 - s.x0) * (s.y1 - s.y0);
    EXPECT_EQ(f.count(s.x0, s.y0, s.x1, s.y1, kRed), area);
    EXPECT_EQ(f.countAll(kRed), area);
    if (s.barLeft > 0) {
        EXPECT_EQ(f.count(0, 0, s.barLeft, f.h, kBlack), s.barLeft * f.h);
        EXPECT_EQ(f.count(f.w - s.barLeft, 0, f.w, f.h, kBlack), s.barLeft * f.h);
        EXPECT_TRUE(near(f.px(s.barLeft, f.h / 2), kWhite));
    }
    if (s.barTop > 0) {
        EXPECT_EQ(f.count(0, 0, f.w, s.barTop, kBlack), s.barTop * f.w);
        EXPECT_EQ(f.count(0, f.h - s.barTop, f.w, f.h, kBlack), s.barTop * f.w);
        EXPECT_TRUE(near(f.px(f.w / 2, s.barTop), kWhite));
    }
    // The centre of the sprite's pixels is the design point (320, 240).
    Vec2 frame = f.view.outputToFrame(Vec2((s.x0 + s.x1) / 2.0f, (s.y0 + s.y1) / 2.0f), s.output);
    Vec2 design = f.view.pixelToDesign(frame);
    EXPECT_NEAR(design.x, 320, 0.01) << s.name;
    EXPECT_NEAR(design.y, 240, 0.01) << s.name;
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ResizedOutputs,
    ::testing::Values(ResizedOutput{"same", {1024, 768}, 256, 480, 384, 576, 0, 0},
                      // twice as wide: scale 1, 512-px bars at the sides
                      ResizedOutput{"wide", {2048, 768}, 768, 480, 896, 576, 512, 0},
                      // twice as tall: scale 1, 384-px bars above and below
                      ResizedOutput{"tall", {1024, 1536}, 256, 864, 384, 960, 0, 384},
                      // half the size: scale 0.5
                      ResizedOutput{"half", {512, 384}, 128, 240, 192, 288, 0, 0},
                      // 768 x 768: scale 0.75, picture 768 x 576 with 96-px bars above and below
                      ResizedOutput{"square", {768, 768}, 192, 456, 288, 528, 0, 96}),
    [](const auto& info) { return std::string(info.param.name); });

// A 2 x 2 checker of distinct colours shown 100 x 100 so each texel is a 50 x 50 block.
struct FlipCase {
    // Three corners are enough: the four colours differ, so once these are placed only one is left
    // for the bottom right.
    bool flipX, flipY;
    Color4B topLeft, topRight, bottomLeft;
};

void PrintTo(const FlipCase& c, std::ostream* os) { *os << "flipX " << c.flipX << " flipY " << c.flipY; }

class FlippedSprites : public RenderTest, public ::testing::WithParamInterface<FlipCase> {};

TEST_P(FlippedSprites, PictureTopRowIsOnTopUnlessFlipped) {
    const FlipCase& c = GetParam();
    HeadlessFrame f({200, 200}, {200, 200});
    auto tex = makeTexture(2, 2, [](int x, int y) {
        if (y == 0) return x == 0 ? kRed : kGreen; // top row of the picture
        return x == 0 ? kBlue : kYellow;
    });
    Node* root = Node::create();
    Sprite* sp = Sprite::createWithTexture(tex.get());
    // The picture covers pixels 50 to 150 and its blocks meet at 100. Samples at 75 and 125 are
    // therefore block centres, 25 pixels from any edge, where filtering between texels cannot
    // reach them.
    sp->setScale(50);
    sp->setPosition(100, 100);
    sp->setFlippedX(c.flipX);
    sp->setFlippedY(c.flipY);
    root->addChild(sp);
    f.draw(root);
    EXPECT_TRUE(near(f.px(75, 75), c.topLeft)) << str(f.px(75, 75));
    EXPECT_TRUE(near(f.px(125, 75), c.topRight)) << str(f.px(125, 75));
    EXPECT_TRUE(near(f.px(75, 125), c.bottomLeft)) << str(f.px(75, 125));
}

INSTANTIATE_TEST_SUITE_P(Flips, FlippedSprites,
                         ::testing::Values(FlipCase{false, false, kRed, kGreen, kBlue},
                                           FlipCase{true, false, kGreen, kRed, kYellow},
                                           FlipCase{false, true, kBlue, kYellow, kRed},
                                           FlipCase{true, true, kYellow, kBlue, kGreen}));

struct TintCase {
    const char* name;
    Color3B color;
    uint8_t opacity;
    BlendMode blend;
    Color4B background;
    Color4B expected;
};

void PrintTo(const TintCase& c, std::ostream* os) { *os << c.name; }

class Tints : public RenderTest, public ::testing::WithParamInterface<TintCase> {};

TEST_P(Tints, ColourOpacityAndBlendModeMixWithTheBackground) {
    const TintCase& c = GetParam();
    HeadlessFrame f({64, 64}, {64, 64});
    // White texels leave the tint unchanged, so the expected colours depend only on tint, opacity
    // and blend mode.
    auto tex = solidTexture(8, 8, kWhite);
    Node* root = Node::create();
    root->addChild(ColorLayer::create(c.background, 64, 64));
    Sprite* sp = Sprite::createWithTexture(tex.get());
    // 8 * 4 = 32 pixels, centred at 32, covers 16 to 48. Pixel (2, 2) stays outside the sprite and
    // must keep the background colour.
    sp->setScale(4);
    sp->setPosition(32, 32);
    sp->setColor(c.color);
    sp->setOpacity(c.opacity);
    sp->setBlendMode(c.blend);
    root->addChild(sp);
    f.draw(root);
    EXPECT_TRUE(near(f.px(32, 32), c.expected)) << c.name << " " << str(f.px(32, 32));
    EXPECT_TRUE(near(f.px(2, 2), c.background)) << c.name;
}

// Half red over blue gives 255 * 128 / 255 = 128 red and leaves 255 * 127 / 255 = 127 blue.
// Multiply scales each background channel by 128 / 255, so 200, 100, 50 becomes about 100, 50, 25.
INSTANTIATE_TEST_SUITE_P(
    Blends, Tints,
    ::testing::Values(TintCase{"opaque red tint", {255, 0, 0}, 255, BlendMode::Normal, kBlue, kRed},
                      TintCase{"half opacity", {255, 255, 255}, 128, BlendMode::Normal, kBlack, {128, 128, 128, 255}},
                      TintCase{"half red over blue", {255, 0, 0}, 128, BlendMode::Normal, kBlue, {128, 0, 127, 255}},
                      TintCase{"additive", {255, 0, 0}, 255, BlendMode::Additive, kGreen, kYellow},
                      TintCase{"multiply", {128, 128, 128}, 255, BlendMode::Multiply, {200, 100, 50, 255},
                               {100, 50, 25, 255}},
                      TintCase{"invisible", {255, 0, 0}, 0, BlendMode::Normal, kGreen, kGreen}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (auto& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

TEST_F(RenderTest, ScreenshotIsAReadablePngOfTheLastFrame) {
    HeadlessFrame f({160, 120}, {160, 120});
    auto tex = solidTexture(16, 16, Color4B(10, 200, 30, 255));
    Node* root = Node::create();
    Sprite* sp = Sprite::createWithTexture(tex.get());
    sp->setAnchorPoint(Vec2(0, 0));
    sp->setPosition(20, 10); // pixels x 20..36, y 94..110
    root->addChild(sp);
    f.draw(root);

    // The process id in the folder name keeps test processes running at the same time from
    // deleting each other's files.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("render_shot_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string file = (dir / "frame.png").string();
    ASSERT_TRUE(f.backend->saveScreenshot(file));
    SDL_Surface* loaded = IMG_Load(file.c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    // The loader picks a surface format to suit the file, so convert to a known one before reading
    // bytes. RGBA32 means R, G, B, A in memory order on any machine.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->w, 160);
    EXPECT_EQ(rgba->h, 120);
    auto pixel = [&](int x, int y) {
        // Rows are stepped by pitch, not by width * 4, because SDL may pad them.
        const uint8_t* p = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
        return Color4B(p[0], p[1], p[2], p[3]);
    };
    EXPECT_TRUE(near(pixel(25, 100), Color4B(10, 200, 30, 255))) << str(pixel(25, 100));
    EXPECT_EQ(pixel(25, 100).a, 255);
    EXPECT_TRUE(near(pixel(5, 5), kBlack));
    EXPECT_EQ(pixel(5, 5).a, 255); // screenshots are opaque
    SDL_FreeSurface(rgba);
    std::filesystem::remove_all(dir);

    // The folder was just removed, so the path has no parent and the save must report failure.
    EXPECT_FALSE(f.backend->saveScreenshot((dir / "missing-folder" / "x.png").string()));
}

TEST_F(RenderTest, NothingToReadOrSaveBeforeTheFirstFrame) {
    auto b = SdlRenderBackend::createHeadless({32, 32});
    ASSERT_TRUE(b);
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    EXPECT_FALSE(b->readPixels(px, w, h));
    EXPECT_FALSE(b->saveScreenshot((std::filesystem::temp_directory_path() / "never.png").string()));
    // A frame with no width yields a null back end, not one that fails later.
    EXPECT_FALSE(SdlRenderBackend::createHeadless({0, 32}));
}

TEST_F(RenderTest, HeadlessNeedsNoVideoSubsystem) {
    // With a video driver that does not exist SDL_Init fails; the software renderer still draws.
    const char* old = std::getenv("SDL_VIDEODRIVER");
    // Copied because the pointer from getenv may become invalid once setenv changes the variable.
    std::string saved = old ? old : "";
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    bool videoUp = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    // If video is already running in this process, another init only raises a reference count and
    // succeeds, whatever the driver name. Failure can be expected only when it was down.
    if (!videoUp) {
        EXPECT_NE(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    }
    HeadlessFrame f({40, 40}, {40, 40});
    ASSERT_TRUE(f.backend);
    auto tex = solidTexture(4, 4, kGreen);
    Node* root = Node::create();
    Sprite* sp = Sprite::createWithTexture(tex.get());
    sp->setPosition(20, 20);
    root->addChild(sp);
    f.draw(root);
    EXPECT_TRUE(near(f.px(20, 20), kGreen));
    // Puts the environment back as it was found, removing the variable if it was not set before,
    // because later tests in this process may start video.
    if (old) setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else unsetenv("SDL_VIDEODRIVER");
}

TEST_F(RenderTest, ChangedPixelsAreUploadedAgain) {
    HeadlessFrame f({20, 20}, {20, 20});
    auto tex = solidTexture(4, 4, kRed);
    Node* root = Node::create();
    Sprite* sp = Sprite::createWithTexture(tex.get());
    sp->setScale(5);
    sp->setPosition(10, 10);
    root->addChild(sp);
    f.draw(root);
    EXPECT_TRUE(near(f.px(10, 10), kRed));
    std::vector<uint8_t> blue(4 * 4 * 4);
    // Four bytes per pixel in R, G, B, A order: bytes 2 and 3 set full blue and full alpha, while
    // red and green stay 0.
    for (size_t i = 0; i < blue.size(); i += 4) blue[i + 2] = 255, blue[i + 3] = 255;
    tex->replacePixels(4, 4, blue);
    // The first draw already sent the red pixels to the renderer. A back end that went on using
    // that copy would show red here.
    f.draw(root);
    EXPECT_TRUE(near(f.px(10, 10), kBlue)) << str(f.px(10, 10));
}

TEST_F(RenderTest, TexturesOutliveOrPredeceaseBackEndsSafely) {
    auto tex = solidTexture(4, 4, kGreen);
    RefPtr<Node> rootRef(Node::create()); // survives the pool drain below
    Node* root = rootRef.get();
    Sprite* sp = Sprite::createWithTexture(tex.get());
    sp->setScale(5);
    sp->setPosition(10, 10);
    root->addChild(sp);
    {
        // Two back ends draw the same texture, each with its own SDL texture.
        HeadlessFrame a({20, 20}, {20, 20});
        HeadlessFrame b({20, 20}, {20, 20});
        a.draw(root);
        b.draw(root);
        // Goes back to the first back end after the second has used the texture, so neither may
        // draw with the other's SDL texture.
        a.draw(root);
        EXPECT_TRUE(near(a.px(10, 10), kGreen));
        EXPECT_TRUE(near(b.px(10, 10), kGreen));
        EXPECT_NE(tex->backendHandle, nullptr);
    }
    // Both back ends are gone: the texture no longer points at their renderers.
    EXPECT_EQ(tex->backendHandle, nullptr);
    HeadlessFrame c({20, 20}, {20, 20});
    c.draw(root);
    EXPECT_TRUE(near(c.px(10, 10), kGreen));
    // A texture that goes before its back end frees its SDL texture and is forgotten.
    {
        auto shortLived = solidTexture(4, 4, kRed);
        Sprite* s2 = Sprite::createWithTexture(shortLived.get());
        s2->setScale(5);
        s2->setPosition(10, 10);
        root->addChild(s2);
        c.draw(root);
        EXPECT_TRUE(near(c.px(10, 10), kRed));
        // The pool still holds the sprite, and through it the red texture, so both outlive this
        // scope until the drain below.
        s2->removeFromParent();
    }
    AutoreleasePool::instance().drain(); // the red texture is freed here
    // Draws again with the same back end, which must not touch what it kept for the freed texture.
    c.draw(root);
    EXPECT_TRUE(near(c.px(10, 10), kGreen));
}

TEST_F(RenderTest, WindowBackEndDrawsAndKeepsTheFrameForScreenshots) {
    auto b = SdlRenderBackend::createWindow("render test", {64, 48});
    if (!b) GTEST_SKIP() << "no window possible here";
    EXPECT_TRUE(b->hasWindow());
    // Takes the size the window really got, which may differ from the one asked for. The centre
    // sample below is worked out from that size too.
    View view("test", b->getOutputSize());
    view.setDesignResolutionSize(64, 48, ResolutionPolicy::SHOW_ALL);
    auto tex = solidTexture(4, 4, kBlue);
    Node* root = Node::create();
    Sprite* sp = Sprite::createWithTexture(tex.get());
    sp->setScale(4);
    // 16 design points wide and centred here, the sprite covers x 24 to 40 and y 16 to 32, so the
    // corner pixel stays black.
    sp->setPosition(32, 24);
    root->addChild(sp);
    Renderer r;
    // Visiting fills the renderer with what the tree wants drawn, so it has to come before
    // present.
    root->visit(r, Affine::identity(), false);
    b->present(r, view);
    Size out = b->getOutputSize();
    EXPECT_TRUE(near(b->pixelAt(static_cast<int>(out.width / 2), static_cast<int>(out.height / 2)), kBlue));
    EXPECT_TRUE(near(b->pixelAt(1, 1), kBlack));
}

} // namespace
