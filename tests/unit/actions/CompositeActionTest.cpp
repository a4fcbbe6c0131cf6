// Sequence, Spawn, Repeat and RepeatForever: exact time split, instant parts exactly once,
// repeat counts and end states, with frames of every length.
#include <string>
#include <vector>

#include "ActionFixture.h"

using namespace eng;
using namespace actions_test;

namespace {

// The parts last 30, 15, 15 and 30 frames of 1/60 s, so their boundaries fall at frames 30, 45, 60
// and 90.
TEST_F(ActionFixture, SequenceGivesEachPartItsOwnDuration) {
    Node* n = addNode();
    auto* seq = Sequence::create({MoveBy::create(0.5f, {100, 0}), MoveBy::create(0.25f, {0, 100}), DelayTime::create(0.25f),
                                  MoveBy::create(0.5f, {-100, 0})});
    EXPECT_FLOAT_EQ(seq->getDuration(), 1.5f);
    n->runAction(seq);
    struct Expect {
        int frame;
        Vec2 pos;
    };
    // Frame 36 is 6 of 15 frames into the second move, so y = 100 · 0.4 = 40. Frames 45 and 60
    // agree because the delay holds the node still, and frame 75 is halfway back.
    const Expect expects[] = {{15, {50, 0}}, {30, {100, 0}}, {36, {100, 40}}, {45, {100, 100}},
                              {60, {100, 100}}, {75, {50, 100}}, {90, {0, 100}}};
    int frame = 0;
    for (const Expect& e : expects) {
        // The table counts frames from the start, so the difference is stepped; the rows must stay
        // in ascending order.
        step(e.frame - frame);
        frame = e.frame;
        EXPECT_NEAR(n->getPositionX(), e.pos.x, 1e-3f) << "frame " << frame;
        EXPECT_NEAR(n->getPositionY(), e.pos.y, 1e-3f) << "frame " << frame;
    }
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionFixture, VariadicAndListFormsAreTheSame) {
    auto* a = Sequence::create(DelayTime::create(0.5f), MoveBy::create(0.25f, {1, 0}), CallFunc::create([] {}));
    auto* b = Sequence::create({DelayTime::create(0.5f), MoveBy::create(0.25f, {1, 0}), CallFunc::create([] {})});
    // The parts of a spawn run side by side, so it lasts as long as the longer one, not 1.25 s.
    auto* s = Spawn::create(DelayTime::create(0.5f), MoveBy::create(0.75f, {1, 0}));
    EXPECT_FLOAT_EQ(a->getDuration(), 0.75f);
    EXPECT_EQ(a->getActions().size(), 3u);
    EXPECT_FLOAT_EQ(b->getDuration(), a->getDuration());
    EXPECT_FLOAT_EQ(s->getDuration(), 0.75f);
}

// Where each callback fired: the frame and the node's position at that moment.
struct Mark {
    std::string name;
    Vec2 pos;
};

// The callbacks write through the pointer while the action runs, so the vector must outlive it.
// The marks fall at 0, 0.5, 0.7, 0.7 and 1.0 s; c and d share a moment to test the order of
// adjacent instant parts.
Sequence* markedSequence(std::vector<Mark>* marks) {
    auto mark = [marks](const char* name) {
        return CallFuncN::create([marks, name](Node* t) { marks->push_back({name, t->getPosition()}); });
    };
    return Sequence::create({mark("a"), MoveBy::create(0.5f, {100, 0}), mark("b"), DelayTime::create(0.2f), mark("c"),
                             mark("d"), MoveBy::create(0.3f, {0, 50}), mark("e")});
}

class SequenceWithFrameLength : public ActionFixture, public ::testing::WithParamInterface<float> {};

TEST_P(SequenceWithFrameLength, InstantPartsRunOnceInOrderAfterTheEndStateOfWhatCameBefore) {
    const float dt = GetParam();
    Node* n = addNode();
    std::vector<Mark> marks;
    n->runAction(markedSequence(&marks));
    // The loop ends once the sequence is done, after about 60 frames of 1/60 s; the limit keeps
    // one that never finishes from hanging the test.
    for (int i = 0; i < 400 && n->getNumberOfRunningActions() > 0; ++i) step(1, dt);
    ASSERT_EQ(marks.size(), 5u);
    // With frames of 0.3 s, the third frame runs from 0.6 s to 0.9 s and also covers 0.2 s of the
    // second move. c and d must still see y = 0, the state at 0.7 s, not the 33.3 on which the
    // frame ends.
    const Mark expected[] = {{"a", {0, 0}}, {"b", {100, 0}}, {"c", {100, 0}}, {"d", {100, 0}}, {"e", {100, 50}}};
    for (size_t i = 0; i < marks.size(); ++i) {
        EXPECT_EQ(marks[i].name, expected[i].name);
        EXPECT_NEAR(marks[i].pos.x, expected[i].pos.x, 1e-3f) << marks[i].name;
        EXPECT_NEAR(marks[i].pos.y, expected[i].pos.y, 1e-3f) << marks[i].name;
    }
    EXPECT_NEAR(n->getPositionX(), 100, 1e-3f);
    EXPECT_NEAR(n->getPositionY(), 50, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Actions, SequenceWithFrameLength, ::testing::Values(kDt, 0.1f, 0.3f, 0.45f, 0.7f, 10.0f));

struct FireCase {
    std::string name;
    float delay;
    int frame; // the frame (1/60 s) in which the callback runs
    bool nested;
};

class CallbackFrame : public ActionFixture, public ::testing::WithParamInterface<FireCase> {};

TEST_P(CallbackFrame, CallbackAfterDelayRunsInTheFrameTheDelayEnds) {
    const FireCase& c = GetParam();
    Node* n = addNode();
    // The callback captures frame by reference and so records the frame being stepped; -1 remains
    // if it never runs.
    int firedAt = -1, frame = 0;
    auto* call = CallFunc::create([&] { firedAt = frame; });
    FiniteTimeAction* body = c.nested ? static_cast<FiniteTimeAction*>(Sequence::create(
                                            {DelayTime::create(c.delay / 2), Sequence::create({DelayTime::create(c.delay / 2), call})}))
                                      : Sequence::create({DelayTime::create(c.delay), call});
    n->runAction(body);
    // Counting starts at 1 so that frame is the number of the step in progress. The five extra
    // frames expose a late or second call, as either leaves a different number in firedAt.
    for (frame = 1; frame <= c.frame + 5; ++frame) step(1);
    EXPECT_EQ(firedAt, c.frame);
}

// The expected frame is delay · 60. In NestedOdd each half of 0.175 s is 10.5 frames, so the half
// frame left over from the outer delay has to pass into the inner sequence, or the call would miss
// frame 21.
INSTANTIATE_TEST_SUITE_P(Actions, CallbackFrame,
                         ::testing::Values(FireCase{"Tenth", 0.1f, 6, false}, FireCase{"Half", 0.5f, 30, false},
                                           FireCase{"One", 1.0f, 60, false}, FireCase{"TwoAndAHalf", 2.5f, 150, false},
                                           FireCase{"ThreeSeconds", 3.0f, 180, false}, FireCase{"Nested", 0.5f, 30, true},
                                           FireCase{"NestedOdd", 0.35f, 21, true}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ActionFixture, LeadingCallbackRunsInTheFirstFrame) {
    Node* n = addNode();
    int calls = 0;
    n->runAction(Sequence::create({CallFunc::create([&] { ++calls; }), DelayTime::create(1)}));
    step(1);
    EXPECT_EQ(calls, 1);
    step(100);
    EXPECT_EQ(calls, 1);
}

TEST_F(ActionFixture, OnlyInstantPartsAllRunInOneFrame) {
    Node* n = addNode();
    std::string log;
    // No part has a duration, so the sequence is zero seconds long; the nested spawn must finish
    // in that same frame too.
    n->runAction(Sequence::create({CallFunc::create([&] { log += "1"; }), CallFunc::create([&] { log += "2"; }),
                                   Spawn::create({CallFunc::create([&] { log += "3"; })})}));
    step(1);
    EXPECT_EQ(log, "123");
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    step(5);
    EXPECT_EQ(log, "123");
}

TEST_F(ActionFixture, SpawnLastsAsLongAsItsLongestPartAndEachPartEndsOnTime) {
    Node* n = addNode();
    int calls = 0;
    auto* spawn = Spawn::create({MoveBy::create(1, {100, 0}), ScaleTo::create(0.5f, 2), CallFunc::create([&] { ++calls; })});
    EXPECT_FLOAT_EQ(spawn->getDuration(), 1);
    n->runAction(spawn);
    // At 0.5 s the scale is complete and the callback done, while the move is halfway.
    step(30);
    EXPECT_FLOAT_EQ(n->getScale(), 2);
    EXPECT_NEAR(n->getPositionX(), 50, 1e-3f);
    EXPECT_EQ(calls, 1);
    step(29);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    step(1);
    EXPECT_NEAR(n->getPositionX(), 100, 1e-3f);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(calls, 1);
}

TEST_F(ActionFixture, SpawnJumpedOverInOneFrameEndsEveryPart) {
    Node* n = addNode();
    n->runAction(Sequence::create(
        {Spawn::create({MoveBy::create(0.3f, {10, 0}), Sequence::create({DelayTime::create(0.1f), FadeTo::create(0.2f, 0)})}),
         RotateBy::create(0.2f, 30)}));
    // One 5 s frame covers the 0.3 s spawn and the 0.2 s turn after it. The fade, itself behind a
    // delay, must still reach its end value.
    step(1, 5.0f);
    EXPECT_NEAR(n->getPositionX(), 10, 1e-4f);
    EXPECT_EQ(n->getOpacity(), 0);
    EXPECT_FLOAT_EQ(n->getRotation(), 30);
}

struct RepeatCase {
    std::string name;
    float dt;
    int frames;
    float rotation; // RotateBy(0.3 s, 90) repeated 4 times
    bool done;
};

class RepeatRotate : public ActionFixture, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(RepeatRotate, EachRunStartsFromTheExactEndOfTheLast) {
    const RepeatCase& c = GetParam();
    Node* n = addNode();
    auto* r = Repeat::create(RotateBy::create(0.3f, 90), 4);
    EXPECT_FLOAT_EQ(r->getDuration(), 1.2f);
    n->runAction(r);
    step(c.frames, c.dt);
    EXPECT_NEAR(n->getRotation(), c.rotation, 1e-3f);
    EXPECT_EQ(n->getNumberOfRunningActions(), c.done ? 0u : 1u);
}

// One run takes 18 frames of 1/60 s, so frame 63 is halfway through the fourth: 270 + 45 = 315.
// Four frames of 0.25 s make 1.0 s, three runs and a third of the next: 270 + 30 = 300. The fifth
// passes 1.2 s and stops at 360.
INSTANTIATE_TEST_SUITE_P(Actions, RepeatRotate,
                         ::testing::Values(RepeatCase{"FirstRunEnds", kDt, 18, 90, false},
                                           RepeatCase{"ThirdRunEnds", kDt, 54, 270, false},
                                           RepeatCase{"MidFourthRun", kDt, 63, 315, false},
                                           RepeatCase{"AllRuns", kDt, 72, 360, true},
                                           RepeatCase{"QuarterSecondFrames", 0.25f, 4, 300, false},
                                           RepeatCase{"QuarterSecondFramesEnd", 0.25f, 5, 360, true},
                                           RepeatCase{"OneLongFrame", 60.0f, 1, 360, true}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ActionFixture, RepeatRunsItsCallbacksOncePerRunAlsoInALongFrame) {
    // At 0.2 s the run ends of 0.25, 0.5 and 0.75 s fall inside frames; at 100 s all three lie in
    // one frame.
    for (float dt : {kDt, 0.2f, 100.0f}) {
        Node* n = addNode();
        int calls = 0;
        n->runAction(Repeat::create(Sequence::create({MoveBy::create(0.25f, {10, 0}), CallFunc::create([&] { ++calls; })}), 3));
        for (int i = 0; i < 200 && n->getNumberOfRunningActions(); ++i) step(1, dt);
        EXPECT_EQ(calls, 3) << "dt " << dt;
        EXPECT_NEAR(n->getPositionX(), 30, 1e-3f) << "dt " << dt;
        n->removeFromParent();
    }
}

TEST_F(ActionFixture, RepeatOfAbsoluteMoveStartsAgainFromWhereItEnded) {
    Node* n = addNode();
    std::vector<float> xs;
    // Place sends the node back at the start of each run. Without it the second MoveTo would go
    // from 100 to 100 and the node would stand still.
    n->runAction(Repeat::create(Sequence::create({Place::create({0, 0}), MoveTo::create(0.5f, {100, 0}),
                                                  CallFuncN::create([&](Node* t) { xs.push_back(t->getPositionX()); })}),
                                2));
    step(45);
    EXPECT_NEAR(n->getPositionX(), 50, 1e-3f); // the second run started again at the placed origin
    step(15);
    ASSERT_EQ(xs.size(), 2u);
    EXPECT_FLOAT_EQ(xs[0], 100);
    EXPECT_FLOAT_EQ(xs[1], 100);
}

TEST_F(ActionFixture, RepeatZeroTimesDoesNothing) {
    Node* n = addNode();
    int calls = 0;
    n->runAction(Repeat::create(Sequence::create({MoveBy::create(0.1f, {5, 0}), CallFunc::create([&] { ++calls; })}), 0));
    step(10);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(n->getPositionX(), 0);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionFixture, RepeatForeverCarriesLeftoverTimeIntoTheNextRun) {
    struct Case {
        float dt;
        int frames;
        int calls;
        float x;
    };
    // Runs of MoveBy(0.5 s, 10) then a callback.
    const Case cases[] = {{kDt, 600, 20, 200}, {0.7f, 10, 14, 140}, {0.7f, 11, 15, 154}, {3.1f, 1, 6, 62}};
    // A run moves 10 in 0.5 s. Eleven frames of 0.7 s are 7.7 s, so 15 runs and 0.2 s of the next:
    // 150 + 4 = 154. One frame of 3.1 s holds 6 runs and 0.1 s: 60 + 2 = 62. Dropping the leftover
    // at a run's end would lose distance.
    for (const Case& c : cases) {
        RefPtr<Node> n = addNode();
        int calls = 0;
        n->runAction(RepeatForever::create(Sequence::create({MoveBy::create(0.5f, {10, 0}), CallFunc::create([&] { ++calls; })})));
        step(c.frames, c.dt);
        EXPECT_EQ(calls, c.calls) << "dt " << c.dt;
        EXPECT_NEAR(n->getPositionX(), c.x, 1e-2f) << "dt " << c.dt;
        EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
        // The action never ends by itself, so cleanup has to stop it. The count below then shows
        // that no reference to the node is left behind, while the RefPtr keeps it alive for these
        // checks.
        n->removeFromParentAndCleanup(true);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
        EXPECT_EQ(n->getReferenceCount(), 1u) << "only this test holds the node now";
    }
}

TEST_F(ActionFixture, RepeatForeverOfAnEasedPingPongStaysInItsBand) {
    Node* n = addNode({50, 0});
    // Both directions are relative moves, so an error at a turn would add up over the 600 frames
    // and push the node out of the band from 50 to 150.
    auto* move = EaseSineInOut::create(MoveBy::create(0.5f, {100, 0}));
    n->runAction(RepeatForever::create(Sequence::create({move, move->reverse()})));
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 600; ++i) {
        step(1);
        lo = std::min(lo, n->getPositionX());
        hi = std::max(hi, n->getPositionX());
    }
    EXPECT_NEAR(lo, 50, 1e-2f);
    EXPECT_NEAR(hi, 150, 1e-2f);
    EXPECT_NEAR(n->getPositionX(), 50, 1e-2f); // 10 s: five whole round trips
}

} // namespace
