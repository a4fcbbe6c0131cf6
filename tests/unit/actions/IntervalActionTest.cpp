// Values of the interval actions at chosen frames, worked out by hand from their definitions.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "ActionFixture.h"

using namespace eng;
using namespace actions_test;

namespace {

using Probe = std::array<float, 3>;

// A row is played as setup, action, frames, probe, and the result is compared with expected. Setup
// and action are functions, so the work on nodes and the creation of actions happen inside the
// running test, not when the table is built.
struct ValueCase {
    std::string name;
    std::function<void(Node*)> setup;           // the node's state before the action
    std::function<Action*(float* sink)> action; // sink: for actions that report a number
    int frames;                                 // frames of 1/60 s after the action starts
    // Returns three numbers whatever the property; places it doesn't need are 0 here and in
    // expected, so they compare equal.
    std::function<Probe(Node*, float sink)> probe;
    Probe expected;
};

// The unused float gives this the same signature as sink, so that either can fill the probe field.
Probe position(Node* n, float) { return {n->getPositionX(), n->getPositionY(), 0}; }
Probe scale(Node* n, float) { return {n->getScaleX(), n->getScaleY(), 0}; }
Probe rotation(Node* n, float) { return {n->getRotation(), 0, 0}; }
Probe skew(Node* n, float) { return {n->getSkewX(), n->getSkewY(), 0}; }
Probe opacity(Node* n, float) { return {static_cast<float>(n->getOpacity()), 0, 0}; }
Probe color(Node* n, float) {
    const Color3B& c = n->getColor();
    return {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b)};
}
Probe sink(Node*, float v) { return {v, 0, 0}; }

// Captures the numbers by value, since the returned setup runs long after this call has ended.
auto at(float x, float y) {
    return [x, y](Node* n) { n->setPosition(x, y); };
}
// For rows that start from the state addNode gives. Their expected values rely on position 0,
// scale 1, opacity 255 and white; other defaults would break them.
void nothing(Node*) {}

std::vector<ValueCase> valueCases() {
    // The lambdas below copy this path, because the local vector is gone by the time the rows run.
    const std::vector<Vec2> corner = {{0, 0}, {100, 0}, {100, 100}};
    // JumpBy with two hops in 60 frames tops its first at frame 15: x = 25, y = 40. JumpTo adds
    // the hop to the fall: -15 + 10 = -5. ScaleBy goes from 2 to 2 · 3 = 6, so it is at 4 halfway.
    // FadeOut at a quarter is 255 · 0.75 = 191.25, read as 191. CardinalSplineSmoothstep is 1/8
    // along two segments, so u = 1/4 in the first: 100 · (3u² - 2u³) = 15.625.
    return {
        {"MoveToHalfway", nothing, [](float*) { return MoveTo::create(1, {100, 50}); }, 30, position, {50, 25, 0}},
        {"MoveToEnd", nothing, [](float*) { return MoveTo::create(1, {100, 50}); }, 60, position, {100, 50, 0}},
        {"MoveByHalfway", at(10, 10), [](float*) { return MoveBy::create(0.5f, {-60, 30}); }, 15, position, {-20, 25, 0}},
        {"MoveByStaysAtEnd", at(10, 10), [](float*) { return MoveBy::create(0.5f, {-60, 30}); }, 90, position, {-50, 40, 0}},
        {"JumpByTopOfFirstHop", nothing, [](float*) { return JumpBy::create(1, {100, 0}, 40, 2); }, 15, position, {25, 40, 0}},
        {"JumpByBetweenHops", nothing, [](float*) { return JumpBy::create(1, {100, 0}, 40, 2); }, 30, position, {50, 0, 0}},
        {"JumpByLands", at(5, 5), [](float*) { return JumpBy::create(1, {100, 0}, 40, 2); }, 60, position, {105, 5, 0}},
        {"JumpToTopWhileFalling", nothing, [](float*) { return JumpTo::create(0.5f, {0, -30}, 10, 1); }, 15, position, {0, -5, 0}},
        {"ScaleToUniform", nothing, [](float*) { return ScaleTo::create(1, 2); }, 30, scale, {1.5f, 1.5f, 0}},
        {"ScaleToSeparate", nothing, [](float*) { return ScaleTo::create(1, 0.5f, 3); }, 15, scale, {0.875f, 1.5f, 0}},
        {"ScaleByMultiplies", [](Node* n) { n->setScale(2); }, [](float*) { return ScaleBy::create(1, 3); }, 30, scale, {4, 4, 0}},
        {"ScaleBySeparateEnd", [](Node* n) { n->setScale(2); }, [](float*) { return ScaleBy::create(1, 0.5f, 2); }, 60, scale, {1, 4, 0}},
        {"RotateBy", [](Node* n) { n->setRotation(10); }, [](float*) { return RotateBy::create(1, 90); }, 30, rotation, {55, 0, 0}},
        {"RotateToEndsExactly", nothing, [](float*) { return RotateTo::create(0.4f, 180); }, 24, rotation, {180, 0, 0}},
        {"SkewTo", nothing, [](float*) { return SkewTo::create(1, 10, -20); }, 30, skew, {5, -10, 0}},
        {"SkewBy", [](Node* n) { n->setSkewX(2); n->setSkewY(2); }, [](float*) { return SkewBy::create(1, 4, 8); }, 60, skew, {6, 10, 0}},
        {"FadeToHalfway", nothing, [](float*) { return FadeTo::create(1, 55); }, 30, opacity, {155, 0, 0}},
        {"FadeInFifth", [](Node* n) { n->setOpacity(0); }, [](float*) { return FadeIn::create(0.5f); }, 6, opacity, {51, 0, 0}},
        {"FadeOutQuarterRounds", nothing, [](float*) { return FadeOut::create(1); }, 15, opacity, {191, 0, 0}},
        {"FadeOutEnd", nothing, [](float*) { return FadeOut::create(1); }, 60, opacity, {0, 0, 0}},
        {"TintTo", nothing, [](float*) { return TintTo::create(1, 55, 155, 255); }, 30, color, {155, 205, 255}},
        {"TintByHalfway", [](Node* n) { n->setColor({200, 100, 50}); }, [](float*) { return TintBy::create(1, -100, 50, 0); }, 30, color, {150, 125, 50}},
        {"TintByEnd", [](Node* n) { n->setColor({200, 100, 50}); }, [](float*) { return TintBy::create(1, -100, 50, 0); }, 60, color, {100, 150, 50}},
        {"TintByClampsAtWhite", [](Node* n) { n->setColor({250, 0, 0}); }, [](float*) { return TintBy::create(0.5f, 100, 0, 0); }, 30, color, {255, 0, 0}},
        {"ActionFloat", nothing, [](float* s) { return ActionFloat::create(1, 10, 20, [s](float v) { *s = v; }); }, 45, sink, {17.5f, 0, 0}},
        {"ActionFloatEndsOnValue", nothing, [](float* s) { return ActionFloat::create(0.3f, 0, 0.7f, [s](float v) { *s = v; }); }, 18, sink, {0.7f, 0, 0}},
        // Tension 1: no tangents, each segment eases between its two points.
        {"CardinalSplineSegmentMiddle", nothing, [corner](float*) { return CardinalSplineTo::create(1, corner, 1); }, 15, position, {50, 0, 0}},
        {"CardinalSplineSecondSegmentMiddle", nothing, [corner](float*) { return CardinalSplineTo::create(1, corner, 1); }, 45, position, {100, 50, 0}},
        {"CardinalSplineSmoothstep", nothing, [corner](float*) { return CardinalSplineTo::create(2, corner, 1); }, 15, position, {15.625f, 0, 0}},
        {"CardinalSplineByOffsets", at(10, 20), [corner](float*) { return CardinalSplineBy::create(1, corner, 1); }, 45, position, {110, 70, 0}},
        {"CardinalSplineByEnd", at(10, 20), [corner](float*) { return CardinalSplineBy::create(1, corner, 0); }, 60, position, {110, 120, 0}},
        // Tension 0.5 (tangent quarter of the neighbour span): first segment's middle of
        // (0,0) (100,0) (200,100) is (50,0) + (100,0)/32 - (200,100)/32.
        // A path with a point given twice (a doubled checkpoint) and one of two points: no
        // zero-length segment breaks the motion.
        {"CardinalSplineDoubledPointMiddle", nothing, [](float*) { return CardinalSplineTo::create(1, {{0, 0}, {100, 0}, {100, 0}}, 0); }, 15, position, {50, 0, 0}},
        {"CardinalSplineDoubledPointEnd", nothing, [](float*) { return CardinalSplineTo::create(1, {{0, 0}, {100, 0}, {100, 0}}, 0); }, 60, position, {100, 0, 0}},
        {"CardinalSplineTwoPoints", nothing, [](float*) { return CardinalSplineTo::create(1, {{0, 0}, {0, 60}}, 0); }, 30, position, {0, 30, 0}},
        {"CatmullRomMiddleOfFirstSegment", nothing, [](float*) { return CatmullRomTo::create(1, {{0, 0}, {100, 0}, {200, 100}}); }, 15, position, {46.875f, -3.125f, 0}},
        {"CatmullRomByEnd", at(1, 2), [](float*) { return CatmullRomBy::create(1, {{0, 0}, {100, 0}, {200, 100}}); }, 60, position, {201, 102, 0}},
    };
}

class IntervalValues : public ActionFixture, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(IntervalValues, MatchesHandWorkedValue) {
    const ValueCase& c = GetParam();
    Node* n = addNode();
    // Comes before runAction because relative rows, such as ScaleBy from 2, build on this state.
    c.setup(n);
    // The ActionFloat rows write here through its address, so it has to live until the last step.
    // The other rows leave it at -1 and their probes ignore it.
    float value = -1;
    n->runAction(c.action(&value));
    step(c.frames);
    Probe got = c.probe(n, value);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 2e-3f) << "component " << i;
}

INSTANTIATE_TEST_SUITE_P(Actions, IntervalValues, ::testing::ValuesIn(valueCases()),
                         [](const auto& info) { return info.param.name; });

// An action followed by its reverse puts the node back where it started.
struct ReverseCase {
    std::string name;
    std::function<FiniteTimeAction*()> action;
};

class ReverseRestores : public ActionFixture, public ::testing::WithParamInterface<ReverseCase> {};

TEST_P(ReverseRestores, ActionThenReverseReturnsToStart) {
    // The starting values differ from the defaults, so an action that took the node back to 0 or 1
    // and not to its own start would be noticed.
    Node* n = addNode({30, 40});
    n->setScale(1.5f);
    n->setRotation(20);
    n->setSkewX(3);
    n->setColor({100, 120, 140});
    n->setOpacity(90);
    FiniteTimeAction* a = GetParam().action();
    FiniteTimeAction* r = a->reverse();
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->getDuration(), a->getDuration());
    n->runAction(Sequence::create({a, DelayTime::create(0.1f), r}));
    // The slowest cases take 0.6 + 0.1 + 0.6 = 1.3 s, which is 78 frames, so 200 leave ample room.
    step(200);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    EXPECT_NEAR(n->getPositionX(), 30, 1e-3f);
    EXPECT_NEAR(n->getPositionY(), 40, 1e-3f);
    EXPECT_NEAR(n->getScaleX(), 1.5f, 1e-4f);
    EXPECT_NEAR(n->getRotation(), 20, 1e-3f);
    EXPECT_NEAR(n->getSkewX(), 3, 1e-4f);
    EXPECT_EQ(n->getColor(), (Color3B{100, 120, 140}));
}

// From the start colour (100, 120, 140) the tint reaches (200, 0, 190), inside 0 to 255. A case
// that hit the limit could not return: 250 + 100 is held at 255, and 255 - 100 gives 155. Keep new
// tint cases within range.
INSTANTIATE_TEST_SUITE_P(
    Actions, ReverseRestores,
    ::testing::Values(
        ReverseCase{"MoveBy", [] { return MoveBy::create(0.5f, {100, -20}); }},
        ReverseCase{"JumpBy", [] { return JumpBy::create(0.5f, {80, 10}, 30, 3); }},
        ReverseCase{"ScaleBy", [] { return ScaleBy::create(0.5f, 2, 0.5f); }},
        ReverseCase{"RotateBy", [] { return RotateBy::create(0.5f, -270); }},
        ReverseCase{"SkewBy", [] { return SkewBy::create(0.5f, 10, -5); }},
        ReverseCase{"TintBy", [] { return TintBy::create(0.5f, 100, -120, 50); }},
        ReverseCase{"CardinalSplineBy", [] { return CardinalSplineBy::create(0.6f, {{0, 0}, {50, 80}, {100, 0}}, 0); }},
        ReverseCase{"CatmullRomBy", [] { return CatmullRomBy::create(0.6f, {{0, 0}, {-40, 40}, {10, 90}}); }},
        ReverseCase{"Sequence", [] { return Sequence::create(MoveBy::create(0.2f, {10, 0}), RotateBy::create(0.3f, 45)); }},
        ReverseCase{"Spawn", [] { return Spawn::create({MoveBy::create(0.2f, {10, 0}), ScaleBy::create(0.4f, 2)}); }},
        ReverseCase{"Repeat", [] { return Repeat::create(MoveBy::create(0.1f, {0, 7}), 3); }},
        ReverseCase{"EasedMoveBy", [] { return EaseSineInOut::create(MoveBy::create(0.5f, {-60, 25})); }},
        ReverseCase{"EasedElastic", [] { return EaseElasticOut::create(RotateBy::create(0.5f, 90), 0.4f); }}),
    [](const auto& info) { return info.param.name; });

TEST_F(ActionFixture, FadeInAndOutReverseEachOther) {
    Node* n = addNode();
    n->setOpacity(0);
    FadeTo* in = FadeIn::create(0.25f);
    n->runAction(Sequence::create({in, in->reverse()}));
    step(15);
    EXPECT_EQ(n->getOpacity(), 255);
    step(15);
    EXPECT_EQ(n->getOpacity(), 0);
}

TEST_F(ActionFixture, AbsoluteActionsHaveNoReverse) {
    // An absolute action is given its target but not its start, so there is nothing to build a
    // reverse from and the result is null.
    EXPECT_EQ(MoveTo::create(1, {1, 1})->reverse(), nullptr);
    EXPECT_EQ(ScaleTo::create(1, 2)->reverse(), nullptr);
    // One part without a reverse makes the whole sequence irreversible, although the MoveBy alone
    // could be reversed.
    EXPECT_EQ(Sequence::create({MoveBy::create(1, {1, 1}), RotateTo::create(1, 2)})->reverse(), nullptr);
}

TEST_F(ActionFixture, TwoConcurrentMoveBysAddUp) {
    Node* n = addNode({10, 10});
    n->runAction(MoveBy::create(1, {100, 0}));
    n->runAction(MoveBy::create(0.5f, {0, 60}));
    step(30);
    // Each move adds its own share: 10 + 50 and 10 + 60. If both wrote whole positions, the one
    // updated last would wipe out the other's part.
    EXPECT_NEAR(n->getPositionX(), 60, 1e-3f);
    EXPECT_NEAR(n->getPositionY(), 70, 1e-3f);
    step(30);
    EXPECT_NEAR(n->getPositionX(), 110, 1e-3f);
    EXPECT_NEAR(n->getPositionY(), 70, 1e-3f);
}

TEST_F(ActionFixture, MoveByKeepsAPositionSetByHandMidway) {
    Node* n = addNode();
    n->runAction(MoveBy::create(1, {100, 0}));
    step(30);
    // Shifts the node between two frames. The move must add its remaining 50 to wherever the node
    // now is, and not write back a path fixed at the start.
    n->setPosition(n->getPosition() + Vec2(0, 500));
    step(30);
    EXPECT_NEAR(n->getPositionX(), 100, 1e-3f);
    EXPECT_NEAR(n->getPositionY(), 500, 1e-3f);
}

struct RotateCase {
    float from, to;
    float midway; // normalised to [0, 360)
};

class RotateToShortWay : public ActionFixture, public ::testing::WithParamInterface<RotateCase> {};

TEST_P(RotateToShortWay, TurnsAtMostHalfWayRoundAndEndsOnTheAngle) {
    const RotateCase& c = GetParam();
    Node* n = addNode();
    n->setRotation(c.from);
    n->runAction(RotateTo::create(1, c.to));
    step(30);
    // The turn may pass through negative angles, so halfway is compared after normalising. The end
    // is compared as it stands: from 10 to 350 the node turns by -20 and must finish at 350, not
    // -10.
    EXPECT_NEAR(normalizedDegrees(n->getRotation()), c.midway, 1e-2f);
    step(30);
    EXPECT_FLOAT_EQ(n->getRotation(), c.to);
}

// Halfway is the start plus half the short turn. From 0 to 270 that is -45, or 315. 750 is the
// same direction as 30, so the way to 60 passes 45. From -170 to 170 it is -180, or 180. Both 180
// and -180 are reached from 0 through 90, so an exact half turn goes the positive way.
INSTANTIATE_TEST_SUITE_P(Actions, RotateToShortWay,
                         ::testing::Values(RotateCase{0, 90, 45}, RotateCase{10, 350, 0}, RotateCase{350, 10, 0},
                                           RotateCase{0, 270, 315}, RotateCase{750, 60, 45}, RotateCase{-170, 170, 180},
                                           RotateCase{0, 180, 90}, RotateCase{0, -180, 90}, RotateCase{45, 45, 45}));

TEST_F(ActionFixture, BlinkTogglesAndRestoresTheOriginalVisibility) {
    Node* n = addNode();
    n->runAction(Blink::create(1, 2)); // blinks of 0.5 s: hidden, then shown
    // The first frame already lies in the hidden half. The checks fall at frames 1, 20, 35 and 60,
    // the last being the end of the action.
    step(1);
    EXPECT_FALSE(n->isVisible());
    step(19); // t = 1/3: second half of the first blink
    EXPECT_TRUE(n->isVisible());
    step(15); // t = 7/12: first half of the second blink
    EXPECT_FALSE(n->isVisible());
    step(25);
    EXPECT_TRUE(n->isVisible());
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionFixture, BlinkOnAHiddenNodeEndsHidden) {
    Node* n = addNode();
    n->setVisible(false);
    // The callback sits directly behind the blink, so visibility has to be restored when the blink
    // ends, not when the whole sequence is removed.
    n->runAction(Sequence::create({Blink::create(0.5f, 3), CallFuncN::create([](Node* t) {
                                       EXPECT_FALSE(t->isVisible()) << "restored before the next part";
                                   })}));
    step(40);
    EXPECT_FALSE(n->isVisible());
}

TEST_F(ActionFixture, StoppedBlinkRestoresVisibility) {
    Node* shown = addNode();
    RefPtr<Node> other = addNode(); // kept after its removal
    // The blink is wrapped here, so stopping has to reach it through the repeat.
    shown->runAction(RepeatForever::create(Blink::create(1, 1)));
    other->runAction(Blink::create(1, 1));
    step(10); // both hidden
    // Both must be hidden at this point, or the checks at the end would pass without any
    // restoring.
    ASSERT_FALSE(shown->isVisible());
    ASSERT_FALSE(other->isVisible());
    shown->stopAllActions();
    other->removeFromParentAndCleanup(true);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(other->isVisible());
}

TEST_F(ActionFixture, InstantActionsActOnTheTarget) {
    Node* n = addNode();
    Node* seen = nullptr;
    n->runAction(Sequence::create({Hide::create(), CallFuncN::create([&](Node* t) { seen = t; })}));
    step(1);
    EXPECT_FALSE(n->isVisible());
    EXPECT_EQ(seen, n);
    n->runAction(Show::create());
    step(1);
    EXPECT_TRUE(n->isVisible());
    // Relies on the Show above having finished: the toggle starts from visible and so hides the
    // node.
    n->runAction(Sequence::create({ToggleVisibility::create(), Place::create({7, 8})}));
    step(1);
    EXPECT_FALSE(n->isVisible());
    EXPECT_EQ(n->getPosition(), Vec2(7, 8));
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionFixture, CloneRunsIndependentlyOnAnotherNode) {
    Node* a = addNode();
    Node* b = addNode({100, 0});
    int calls = 0;
    auto* seq = Sequence::create({MoveBy::create(0.5f, {10, 0}), CallFunc::create([&] { ++calls; })});
    a->runAction(seq);
    step(15);
    // The clone is made halfway through the original's run but must start from its own beginning:
    // b goes from 100 to 110 over the next 30 frames, while the original ends after 15 of them.
    b->runAction(seq->clone());
    step(30);
    EXPECT_NEAR(a->getPositionX(), 10, 1e-4f);
    EXPECT_NEAR(b->getPositionX(), 110, 1e-4f);
    // The cloned callback refers to the same counter, so one call from each sequence makes 2.
    EXPECT_EQ(calls, 2);
}

} // namespace
