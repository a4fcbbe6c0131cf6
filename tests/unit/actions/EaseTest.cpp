// Easing curves at t = 0, 1/4, 1/2, 3/4, 1, with values worked out by hand from the curve
// definitions (chosen points land on round angles and powers of two).
#include <functional>
#include <string>

#include "ActionFixture.h"

using namespace eng;
using namespace actions_test;

namespace {

struct CurveCase {
    std::string name;
    // Takes the inner action as an argument so that each test picks its own: a delay to read the
    // curve alone, or a number tween to run it.
    std::function<ActionEase*(ActionInterval*)> make;
    float at[5]; // t = 0, 0.25, 0.5, 0.75, 1
    // The reverse retraces the curve backwards. Power curves instead reverse to the opposite
    // power curve with the same rate (t^r becomes t^(1/r)), as is customary.
    bool mirrored = true;
};

std::vector<CurveCase> curveCases() {
    // Out rows mirror their In rows as Out(t) = 1 - In(1 - t): BounceIn at 0.25 is 1 - 0.97265625
    // = 0.02734375. EaseIn and EaseOut don't pair that way (0.5 is not 1 - 0.5625) and so carry
    // false. EaseInOut is symmetric about its middle and keeps true.
    return {
        {"SineIn", [](ActionInterval* a) { return EaseSineIn::create(a); }, {0, 0.0761205f, 0.2928932f, 0.6173166f, 1}},
        {"SineOut", [](ActionInterval* a) { return EaseSineOut::create(a); }, {0, 0.3826834f, 0.7071068f, 0.9238795f, 1}},
        {"SineInOut", [](ActionInterval* a) { return EaseSineInOut::create(a); }, {0, 0.1464466f, 0.5f, 0.8535534f, 1}},
        {"BackIn", [](ActionInterval* a) { return EaseBackIn::create(a); }, {0, -0.0641366f, -0.0876975f, 0.1825903f, 1}},
        {"BackOut", [](ActionInterval* a) { return EaseBackOut::create(a); }, {0, 0.8174097f, 1.0876975f, 1.0641366f, 1}},
        {"BackInOut", [](ActionInterval* a) { return EaseBackInOut::create(a); }, {0, -0.0996818f, 0.5f, 1.0996818f, 1}},
        {"ElasticIn", [](ActionInterval* a) { return EaseElasticIn::create(a); }, {0, -0.0055243f, -0.015625f, 0.0883883f, 1}},
        {"ElasticOut", [](ActionInterval* a) { return EaseElasticOut::create(a); }, {0, 0.9116117f, 1.015625f, 1.0055243f, 1}},
        {"ElasticInOut", [](ActionInterval* a) { return EaseElasticInOut::create(a); }, {0, -0.0078125f, 0.5f, 1.0078125f, 1}},
        // Period 0.6 at t = 1/4: 2^-2.5 · sin(60°) after the quarter-period shift.
        {"ElasticOutPeriod", [](ActionInterval* a) { return EaseElasticOut::create(a, 0.6f); }, {0, 1.1530931f, 0.984375f, 1, 1}},
        {"BounceIn", [](ActionInterval* a) { return EaseBounceIn::create(a); }, {0, 0.02734375f, 0.234375f, 0.52734375f, 1}},
        {"BounceOut", [](ActionInterval* a) { return EaseBounceOut::create(a); }, {0, 0.47265625f, 0.765625f, 0.97265625f, 1}},
        {"BounceInOut", [](ActionInterval* a) { return EaseBounceInOut::create(a); }, {0, 0.1171875f, 0.5f, 0.8828125f, 1}},
        {"ExponentialIn", [](ActionInterval* a) { return EaseExponentialIn::create(a); }, {0, 0.0055243f, 0.03125f, 0.1767767f, 1}},
        {"ExponentialOut", [](ActionInterval* a) { return EaseExponentialOut::create(a); }, {0, 0.8232233f, 0.96875f, 0.9944757f, 1}},
        {"ExponentialInOut", [](ActionInterval* a) { return EaseExponentialInOut::create(a); }, {0, 0.015625f, 0.5f, 0.984375f, 1}},
        {"EaseInRate2", [](ActionInterval* a) { return EaseIn::create(a, 2); }, {0, 0.0625f, 0.25f, 0.5625f, 1}, false},
        {"EaseOutRate2", [](ActionInterval* a) { return EaseOut::create(a, 2); }, {0, 0.5f, 0.7071068f, 0.8660254f, 1}, false},
        {"EaseInOutRate3", [](ActionInterval* a) { return EaseInOut::create(a, 3); }, {0, 0.0625f, 0.5f, 0.9375f, 1}},
        {"QuadraticIn", [](ActionInterval* a) { return EaseQuadraticActionIn::create(a); }, {0, 0.0625f, 0.25f, 0.5625f, 1}},
        {"QuadraticOut", [](ActionInterval* a) { return EaseQuadraticActionOut::create(a); }, {0, 0.4375f, 0.75f, 0.9375f, 1}},
        {"QuadraticInOut", [](ActionInterval* a) { return EaseQuadraticActionInOut::create(a); }, {0, 0.125f, 0.5f, 0.875f, 1}},
    };
}

class Curves : public ActionFixture, public ::testing::WithParamInterface<CurveCase> {};

TEST_P(Curves, CurveValues) {
    const CurveCase& c = GetParam();
    // ease() is called directly and nothing runs on a node, so what the inner action does is of no
    // account here.
    ActionEase* e = c.make(DelayTime::create(1));
    ASSERT_NE(e, nullptr);
    for (int i = 0; i <= 4; ++i) EXPECT_NEAR(e->ease(i * 0.25f), c.at[i], 2e-5f) << "t = " << i * 0.25f;
}

// Run for real: a 1 s eased tween stepped at 1/60 s reports the curve's value at each quarter,
// and its clone eases the same way.
TEST_P(Curves, SteppedTweenFollowsTheCurve) {
    const CurveCase& c = GetParam();
    Node* n = addNode();
    // Lies outside the range of the curves, so a callback that never runs fails the first
    // comparison.
    float value = -100;
    // The tween goes from 0 to 1, so the number it reports is the curve value itself.
    ActionEase* e = c.make(ActionFloat::create(1, 0, 1, [&](float v) { value = v; }));
    n->runAction(e);
    for (int q = 1; q <= 4; ++q) {
        step(15);
        EXPECT_NEAR(value, c.at[q], 1e-4f) << "quarter " << q;
    }
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_P(Curves, ReverseMirrorsTheCurve) {
    // Reversing an eased action runs the mirrored curve over the reversed action:
    // value(t) = 1 - curve(1 - t) on a tween from 1 to 0.
    const CurveCase& c = GetParam();
    ActionEase* e = c.make(DelayTime::create(1));
    // The cast shows that the reverse is itself an ease and gives access to its ease().
    auto* r = dynamic_cast<ActionEase*>(e->reverse());
    ASSERT_NE(r, nullptr);
    // For SineIn at t = 0.25 the reverse must give 1 - 0.6173166 = 0.3826834, which is the SineOut
    // value.
    for (int i = 0; i <= 4 && c.mirrored; ++i)
        EXPECT_NEAR(r->ease(i * 0.25f), 1 - c.at[4 - i], 2e-5f) << "t = " << i * 0.25f;
    if (!c.mirrored) {
        // As the curve is t^rate, the rate is log(curve) / log(t). For EaseIn that is log 0.0625 /
        // log 0.25 = 2, and the reverse must give 0.25^(1/2) = 0.5. t must not be 0 or 1, where
        // the quotient is unusable.
        const float t = 0.25f, rate = std::log(e->ease(t)) / std::log(t);
        EXPECT_NEAR(r->ease(t), std::pow(t, 1 / rate), 2e-5f);
    }
    // Taken after reverse(), so the check also shows that reversing left the original curve as it
    // was.
    ActionEase* copy = e->clone(); // keeps rate and period
    for (int i = 0; i <= 4; ++i) EXPECT_NEAR(copy->ease(i * 0.25f), c.at[i], 2e-5f) << "clone, t = " << i * 0.25f;
}

INSTANTIATE_TEST_SUITE_P(Ease, Curves, ::testing::ValuesIn(curveCases()), [](const auto& info) { return info.param.name; });

TEST_F(ActionFixture, EasedMoveOvershootsAndSettles) {
    Node* n = addNode();
    n->runAction(EaseBackOut::create(MoveTo::create(1, {100, 0})));
    step(30);
    // BackOut at 0.5 is 1.0876975, so the move is about 8.77 beyond its target before it comes
    // back.
    EXPECT_NEAR(n->getPositionX(), 108.76975f, 1e-2f);
    step(30);
    EXPECT_FLOAT_EQ(n->getPositionX(), 100);
}

TEST_F(ActionFixture, EasedOpacityOvershootIsClamped) {
    Node* n = addNode();
    n->setOpacity(0);
    n->runAction(EaseElasticOut::create(FadeIn::create(1)));
    // Checked in each frame because the overshoot comes midway: at 0.5 s the curve is 1.015625,
    // which would ask for an opacity of about 259.
    for (int i = 0; i < 60; ++i) {
        step(1);
        ASSERT_LE(n->getOpacity(), 255);
    }
    EXPECT_EQ(n->getOpacity(), 255);
}

TEST_F(ActionFixture, EasedSequenceKeepsItsCallbacksOnce) {
    Node* n = addNode();
    int calls = 0;
    // BackInOut dips below 0 early and rises above 1 late (-0.0997 and 1.0997 at the quarters), so
    // the sequence is given progress that runs backwards and out of range. The callback in its
    // middle must still fire once.
    n->runAction(EaseBackInOut::create(
        Sequence::create({MoveBy::create(0.5f, {10, 0}), CallFunc::create([&] { ++calls; }), MoveBy::create(0.5f, {10, 0})})));
    step(70);
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(n->getPositionX(), 20, 1e-3f);
}

TEST_F(ActionFixture, NullInnerActionGivesNoEase) {
    // A null inner action yields null and not an ease around nothing; the form with a period keeps
    // the same rule.
    EXPECT_EQ(EaseSineOut::create(nullptr), nullptr);
    EXPECT_EQ(EaseElasticOut::create(nullptr, 0.3f), nullptr);
}

} // namespace
