#include "RenderTestSupport.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/ClippingRectangleNode.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace eng;
using namespace rendertest;

namespace {

// 100 x 100 frame, design = pixels (y up). The stencil picture is 40 x 40, opaque except a
// transparent 20 x 20 hole in its middle and a faint (alpha 60) band along its left 5 columns.
RefPtr<Texture2D> holeTexture() {
    return makeTexture(40, 40, [](int x, int y) {
        if (x >= 10 && x < 30 && y >= 10 && y < 30) return Color4B(255, 255, 255, 0);
        if (x < 5) return Color4B(255, 255, 255, 60);
        return Color4B(255, 255, 255, 255);
    });
}

class Clipping : public RenderTest {
protected:
    HeadlessFrame f{{100, 100}, {100, 100}};
    RefPtr<Texture2D> hole = holeTexture();
    RefPtr<Texture2D> red = solidTexture(4, 4, kRed);

    // A red square covering the whole frame.
    Node* redFill() { return ColorLayer::create(kRed, 100, 100); }
    // A stencil sprite centred on (50, 50): pixels x 30..70, y 30..70 (hole 40..60).
    Sprite* holeStencil() {
        Sprite* s = Sprite::createWithTexture(hole.get());
        s->setPosition(50, 50);
        return s;
    }
};

TEST_F(Clipping, StencilFromASpriteKeepsItsTransparentHoleAtThresholdZero) {
    Node* root = Node::create();
    ClippingNode* clip = ClippingNode::create(holeStencil());
    clip->setAlphaThreshold(0);
    clip->addChild(redFill());
    root->addChild(clip);
    f.draw(root);

    EXPECT_TRUE(near(f.px(32, 50), kRed));   // faint band: alpha 60 > 0
    EXPECT_TRUE(near(f.px(37, 50), kRed));   // opaque frame of the picture
    EXPECT_TRUE(near(f.px(50, 50), kBlack)); // the hole
    EXPECT_TRUE(near(f.px(20, 50), kBlack)); // outside the stencil
    EXPECT_TRUE(near(f.px(50, 75), kBlack));
    // Exactly the stencil's non-transparent pixels: 40*40 - 20*20.
    EXPECT_EQ(f.countAll(kRed), 1600 - 400);
    // The stencil itself is never shown.
    EXPECT_EQ(f.countAll(kWhite), 0);
}

struct ThresholdCase {
    const char* name;
    float threshold;
    bool inverted;
    int redPixels;    // how many pixels show the content
    bool faintBand;   // content at the alpha-60 band
    bool hole;        // content in the hole
};

void PrintTo(const ThresholdCase& c, std::ostream* os) { *os << c.name; }

class Thresholds : public Clipping, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(Thresholds, ThresholdAndInversionPickThePixels) {
    const ThresholdCase& c = GetParam();
    Node* root = Node::create();
    ClippingNode* clip = ClippingNode::create(holeStencil());
    clip->setAlphaThreshold(c.threshold);
    clip->setInverted(c.inverted);
    clip->addChild(redFill());
    root->addChild(clip);
    f.draw(root);
    EXPECT_EQ(f.countAll(kRed), c.redPixels);
    EXPECT_EQ(near(f.px(32, 50), kRed), c.faintBand);
    EXPECT_EQ(near(f.px(50, 50), kRed), c.hole);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, Thresholds,
    ::testing::Values(ThresholdCase{"zero", 0.0f, false, 1200, true, false},
                      // alpha 60/255 = 0.235 is not above 0.5: the band drops out (5 x 40 pixels)
                      ThresholdCase{"half", 0.5f, false, 1000, false, false},
                      // 1 uses the stencil's shape, alpha ignored
                      ThresholdCase{"shape", 1.0f, false, 1600, true, true},
                      ThresholdCase{"zero_inverted", 0.0f, true, 10000 - 1200, false, true},
                      ThresholdCase{"shape_inverted", 1.0f, true, 10000 - 1600, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Clipping, WithoutAStencilNothingShowsUnlessInverted) {
    Node* root = Node::create();
    ClippingNode* clip = ClippingNode::create();
    clip->addChild(redFill());
    root->addChild(clip);
    f.draw(root);
    EXPECT_EQ(f.countAll(kRed), 0);
    clip->setInverted(true);
    f.draw(root);
    EXPECT_EQ(f.countAll(kRed), 10000);
}

TEST_F(Clipping, StencilFollowsTheClippingNodesTransform) {
    Node* root = Node::create();
    ClippingNode* clip = ClippingNode::create(holeStencil());
    clip->setAlphaThreshold(0);
    clip->addChild(redFill());
    clip->setPosition(-20, 10); // stencil now covers x 10..50, y (from top) 20..60
    root->addChild(clip);
    f.draw(root);
    EXPECT_EQ(f.countAll(kRed), 1200);
    EXPECT_TRUE(near(f.px(17, 40), kRed));
    EXPECT_TRUE(near(f.px(30, 40), kBlack)); // hole
    EXPECT_TRUE(near(f.px(60, 40), kBlack));
}

TEST_F(Clipping, MaskIsReusedWhileUnchangedAndRedoneWhenItMoves) {
    Node* root = Node::create();
    Sprite* stencil = holeStencil();
    ClippingNode* clip = ClippingNode::create(stencil);
    clip->setAlphaThreshold(0);
    clip->addChild(redFill());
    root->addChild(clip);
    f.draw(root);
    EXPECT_EQ(f.backend->getFrameStats().masksRasterised, 1u);
    f.draw(root);
    EXPECT_EQ(f.backend->getFrameStats().masksRasterised, 0u);
    EXPECT_EQ(f.countAll(kRed), 1200);
    stencil->setPositionX(20); // x 0..40
    f.draw(root);
    EXPECT_EQ(f.backend->getFrameStats().masksRasterised, 1u);
    EXPECT_TRUE(near(f.px(5, 50), kRed));
    EXPECT_TRUE(near(f.px(60, 50), kBlack));
    // Changed stencil pixels count as a change too.
    std::vector<uint8_t> solid(40 * 40 * 4, 255);
    hole->replacePixels(40, 40, solid);
    f.draw(root);
    EXPECT_EQ(f.countAll(kRed), 1600);
}

TEST_F(Clipping, ContentAfterTheClippingNodeIsNotClipped) {
    Node* root = Node::create();
    ClippingNode* clip = ClippingNode::create(holeStencil());
    clip->setAlphaThreshold(0);
    clip->addChild(redFill());
    root->addChild(clip);
    Sprite* after = Sprite::createWithTexture(solidTexture(10, 10, kGreen).get());
    after->setPosition(5, 95); // top-left corner, pixels 0..10
    root->addChild(after);
    f.draw(root);
    EXPECT_EQ(f.count(0, 0, 10, 10, kGreen), 100);
    EXPECT_EQ(f.countAll(kRed), 1200);
}

TEST_F(Clipping, RectangleClipsInNodeSpaceAndCanBeSwitchedOff) {
    Node* root = Node::create();
    // Region (10, 20) 30 x 20 in node space; node at (5, 0) scaled 2: world x 25..85, y 40..80.
    ClippingRectangleNode* clip = ClippingRectangleNode::create(Rect(10, 20, 30, 20));
    clip->setAnchorPoint(Vec2(0, 0));
    clip->setPosition(5, 0);
    clip->setScale(2);
    clip->addChild(ColorLayer::create(kRed, 50, 50)); // world x 5..105, y 0..100
    root->addChild(clip);
    f.draw(root);
    EXPECT_EQ(f.countAll(kRed), 60 * 40);
    EXPECT_EQ(f.count(25, 20, 85, 60, kRed), 60 * 40); // pixel rows from the top: 100-80 .. 100-40
    clip->setClippingEnabled(false);
    f.draw(root);
    EXPECT_EQ(f.countAll(kRed), 95 * 100);
}

TEST_F(Clipping, SplitAreasShowEachSideOfALineOnly) {
    // Two rectangles side by side, a picture in each that overlaps the split line.
    Node* root = Node::create();
    ClippingRectangleNode* left = ClippingRectangleNode::create(Rect(0, 0, 40, 100));
    ClippingRectangleNode* right = ClippingRectangleNode::create(Rect(40, 0, 60, 100));
    Sprite* a = Sprite::createWithTexture(solidTexture(30, 30, kRed).get());
    a->setPosition(40, 50); // x 25..55
    Sprite* b = Sprite::createWithTexture(solidTexture(30, 30, kGreen).get());
    b->setPosition(40, 50);
    left->addChild(a);
    right->addChild(b);
    root->addChild(left);
    root->addChild(right);
    f.draw(root);
    EXPECT_EQ(f.countAll(kRed), 15 * 30);
    EXPECT_EQ(f.countAll(kGreen), 15 * 30);
    EXPECT_TRUE(near(f.px(39, 50), kRed));
    EXPECT_TRUE(near(f.px(40, 50), kGreen));
}

struct NestCase {
    const char* name;
    bool outerStencil, innerStencil; // stencil or rectangle at each level
};

void PrintTo(const NestCase& c, std::ostream* os) { *os << c.name; }

class Nesting : public Clipping, public ::testing::WithParamInterface<NestCase> {};

TEST_P(Nesting, InnerClipStaysWithinTheOuter) {
    // Outer area: x 0..60; inner area: x 40..100 (full height both): content shows at x 40..60.
    const NestCase& c = GetParam();
    auto bar = solidTexture(60, 100, kWhite);
    auto area = [&](bool stencil, float x) -> Node* {
        if (stencil) {
            Sprite* s = Sprite::createWithTexture(bar.get());
            s->setAnchorPoint(Vec2(0, 0));
            s->setPosition(x, 0);
            ClippingNode* n = ClippingNode::create(s);
            n->setAlphaThreshold(0);
            return n;
        }
        return ClippingRectangleNode::create(Rect(x, 0, 60, 100));
    };
    Node* root = Node::create();
    Node* outer = area(c.outerStencil, 0);
    Node* inner = area(c.innerStencil, 40);
    inner->addChild(redFill());
    outer->addChild(inner);
    root->addChild(outer);
    f.draw(root);
    EXPECT_EQ(f.countAll(kRed), 20 * 100) << c.name;
    EXPECT_TRUE(near(f.px(50, 10), kRed));
    EXPECT_TRUE(near(f.px(30, 10), kBlack));
    EXPECT_TRUE(near(f.px(70, 10), kBlack));
}

INSTANTIATE_TEST_SUITE_P(Nests, Nesting,
                         ::testing::Values(NestCase{"stencil_in_stencil", true, true},
                                           NestCase{"rect_in_stencil", true, false},
                                           NestCase{"stencil_in_rect", false, true},
                                           NestCase{"rect_in_rect", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Clipping, InvertedInnerStencilCutsAHoleInsideTheOuter) {
    // Outer: the hole picture (ring x 30..70); inner inverted: a 10 x 10 square at 45..55
    // inside the hole, so nothing changes there, and a square over the ring cuts it.
    Node* root = Node::create();
    ClippingNode* outer = ClippingNode::create(holeStencil());
    outer->setAlphaThreshold(0);
    Sprite* cut = Sprite::createWithTexture(solidTexture(10, 10, kWhite).get());
    cut->setPosition(35, 50); // x 30..40, over the ring's left side
    ClippingNode* inner = ClippingNode::create(cut);
    inner->setInverted(true);
    inner->addChild(redFill());
    outer->addChild(inner);
    root->addChild(outer);
    f.draw(root);
    EXPECT_EQ(f.countAll(kRed), 1200 - 100);
    EXPECT_TRUE(near(f.px(35, 50), kBlack));
    EXPECT_TRUE(near(f.px(65, 50), kRed));
}

TEST_F(Clipping, StencilRunsItsOwnLifeCycle) {
    Scene* scene = Scene::create();
    Sprite* stencil = holeStencil();
    ClippingNode* clip = ClippingNode::create(stencil);
    scene->addChild(clip);
    EXPECT_FALSE(stencil->isRunning());
    scene->onEnter();
    EXPECT_TRUE(stencil->isRunning());
    Sprite* other = holeStencil();
    clip->setStencil(other);
    EXPECT_FALSE(stencil->isRunning());
    EXPECT_TRUE(other->isRunning());
    scene->onExit();
    EXPECT_FALSE(other->isRunning());
}

} // namespace
