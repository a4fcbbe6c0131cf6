#include "RenderTestSupport.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"

using namespace eng;
using namespace rendertest;

namespace {

// A 100 x 100 picture in four colours: left half red, right half green for the horizontal
// bar; bottom half blue, top half yellow for the vertical one. A bar that squashed the whole
// picture instead of showing part of it would show the wrong colour.
struct BarCase {
    const char* name;
    bool vertical;
    float percent;
    int shown;              // pixels drawn (frame is black otherwise)
    Color4B colour;         // the only colour visible when shown > 0
};

void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

class Bars : public RenderTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(Bars, ShowTheRightPartOfTheSprite) {
    const BarCase& c = GetParam();
    HeadlessFrame f({100, 100}, {100, 100});
    auto tex = c.vertical ? makeTexture(100, 100, [](int, int y) { return y < 50 ? kYellow : kBlue; })
                          : makeTexture(100, 100, [](int x, int) { return x < 50 ? kRed : kGreen; });
    Node* root = Node::create();
    ProgressTimer* bar = ProgressTimer::create(Sprite::createWithTexture(tex.get()));
    bar->setType(ProgressTimer::Type::BAR);
    if (c.vertical) {
        bar->setMidpoint(Vec2(0.5f, 0)); // fills from the bottom up
        bar->setBarChangeRate(Vec2(0, 1));
    } else {
        bar->setMidpoint(Vec2(0, 0.5f)); // fills from left to right
        bar->setBarChangeRate(Vec2(1, 0));
    }
    bar->setPercentage(c.percent);
    bar->setPosition(50, 50);
    root->addChild(bar);
    f.draw(root);
    int drawn = f.w * f.h - f.countAll(kBlack);
    EXPECT_EQ(drawn, c.shown);
    if (c.shown > 0 && c.shown < 10000) {
        EXPECT_EQ(f.countAll(c.colour), c.shown);
    }
    if (c.shown == 10000) {
        EXPECT_LT(f.countAll(c.colour), 10000); // both halves visible
    }
    if (c.vertical && c.shown == 5000) {
        EXPECT_TRUE(near(f.px(50, 99), kBlue));  // bottom row
        EXPECT_TRUE(near(f.px(50, 10), kBlack)); // top part still empty
    }
    if (!c.vertical && c.shown == 5000) {
        EXPECT_TRUE(near(f.px(0, 50), kRed));
        EXPECT_TRUE(near(f.px(90, 50), kBlack));
    }
}

INSTANTIATE_TEST_SUITE_P(Percentages, Bars,
                         ::testing::Values(BarCase{"horizontal_0", false, 0, 0, kRed},
                                           BarCase{"horizontal_50", false, 50, 5000, kRed},
                                           BarCase{"horizontal_100", false, 100, 10000, kRed},
                                           BarCase{"vertical_0", true, 0, 0, kBlue},
                                           BarCase{"vertical_50", true, 50, 5000, kBlue},
                                           BarCase{"vertical_100", true, 100, 10000, kBlue}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderTest, ReversedBarAndCentredMidpoint) {
    HeadlessFrame f({100, 100}, {100, 100});
    auto tex = solidTexture(100, 100, kWhite);
    Node* root = Node::create();
    ProgressTimer* bar = ProgressTimer::create(Sprite::createWithTexture(tex.get()));
    bar->setType(ProgressTimer::Type::BAR);
    bar->setMidpoint(Vec2(0, 0.5f));
    bar->setBarChangeRate(Vec2(1, 0));
    bar->setReverseDirection(true); // grows from the right edge
    bar->setPercentage(25);
    bar->setPosition(50, 50);
    root->addChild(bar);
    f.draw(root);
    EXPECT_EQ(f.count(75, 0, 100, 100, kWhite), 2500);
    EXPECT_EQ(f.countAll(kWhite), 2500);
    bar->setReverseDirection(false);
    bar->setMidpoint(Vec2(0.5f, 0.5f)); // grows outwards from the middle
    bar->setPercentage(50);
    f.draw(root);
    EXPECT_EQ(f.count(25, 0, 75, 100, kWhite), 5000);
    EXPECT_EQ(f.countAll(kWhite), 5000);
}

TEST_F(RenderTest, RadialSweepsClockwiseFromTwelve) {
    HeadlessFrame f({100, 100}, {100, 100});
    auto tex = solidTexture(100, 100, kWhite);
    Node* root = Node::create();
    ProgressTimer* p = ProgressTimer::create(Sprite::createWithTexture(tex.get()));
    p->setPosition(50, 50);
    root->addChild(p);
    ASSERT_EQ(p->getType(), ProgressTimer::Type::RADIAL);
    p->setPercentage(25);
    f.draw(root);
    EXPECT_EQ(f.count(50, 0, 100, 50, kWhite), 2500); // top-right quarter on screen
    EXPECT_EQ(f.countAll(kWhite), 2500);
    p->setReverseDirection(true);
    f.draw(root);
    EXPECT_EQ(f.count(0, 0, 50, 50, kWhite), 2500); // top-left quarter
    p->setReverseDirection(false);
    p->setPercentage(62.5f); // right half plus the lower-left eighth
    f.draw(root);
    EXPECT_EQ(f.count(50, 0, 100, 100, kWhite), 5000);
    EXPECT_TRUE(near(f.px(30, 95), kWhite));
    EXPECT_TRUE(near(f.px(5, 70), kBlack));
    EXPECT_TRUE(near(f.px(20, 20), kBlack));
    p->setPercentage(100);
    f.draw(root);
    EXPECT_EQ(f.countAll(kWhite), 10000);
}

TEST_F(RenderTest, PercentageAndShapeSettingsAreClamped) {
    ProgressTimer* p = ProgressTimer::create(Sprite::createWithTexture(solidTexture(10, 20, kWhite).get()));
    EXPECT_EQ(p->getContentSize(), Size(10, 20));
    p->setPercentage(130);
    EXPECT_FLOAT_EQ(p->getPercentage(), 100);
    p->setPercentage(-0.01f);
    EXPECT_FLOAT_EQ(p->getPercentage(), 0);
    p->setMidpoint(Vec2(-1, 2));
    EXPECT_EQ(p->getMidpoint(), Vec2(0, 1));
    p->setBarChangeRate(Vec2(3, -1));
    EXPECT_EQ(p->getBarChangeRate(), Vec2(1, 0));
}

TEST_F(RenderTest, ProgressActionsMoveThePercentage) {
    ProgressTimer* p = ProgressTimer::create(Sprite::createWithTexture(solidTexture(10, 10, kWhite).get()));
    p->setPercentage(20);
    RefPtr<ProgressTo> to(ProgressTo::create(1.0f, 80));
    to->startWithTarget(p);
    to->step(0.25f);
    EXPECT_NEAR(p->getPercentage(), 35, 1e-3);
    to->step(0.75f);
    EXPECT_NEAR(p->getPercentage(), 80, 1e-3);
    EXPECT_TRUE(to->isDone());
    // A copy starts from wherever the timer is when it starts.
    RefPtr<ProgressTo> copy(to->clone());
    p->setPercentage(100);
    copy->startWithTarget(p);
    copy->step(0.5f);
    EXPECT_NEAR(p->getPercentage(), 90, 1e-3);

    RefPtr<ProgressFromTo> ft(ProgressFromTo::create(2.0f, 100, 0));
    RefPtr<ProgressFromTo> back(ft->reverse());
    back->startWithTarget(p);
    back->step(0.5f);
    EXPECT_NEAR(p->getPercentage(), 25, 1e-3);
    back->step(1.5f);
    EXPECT_NEAR(p->getPercentage(), 100, 1e-3);
    // A target that is not a progress timer is left alone.
    Node* plain = Node::create();
    RefPtr<ProgressTo> stray(ProgressTo::create(1, 50));
    stray->startWithTarget(plain);
    stray->step(1);
    EXPECT_TRUE(stray->isDone());
}

} // namespace
