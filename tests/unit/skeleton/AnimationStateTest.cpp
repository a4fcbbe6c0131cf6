// Notification order and timing of the animation state.
#include <gtest/gtest.h>

#include <algorithm>

#include "SkeletonTestUtil.h"
#include "skeleton/core/Animation.h"
#include "skeleton/core/AnimationState.h"
#include "skeleton/core/AnimationStateData.h"
#include "skeleton/core/Skeleton.h"

using skeltest::load;

namespace {

// "A": 1 s with an event at 0.5 s; "B": 0.5 s; "C": 1 s.
const char* kTracks = R"({
  "bones": [{"name": "root"}],
  "events": {"hit": {}},
  "animations": {
    "A": {"bones": {"root": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 10}]}},
          "events": [{"time": 0.5, "name": "hit"}]},
    "B": {"bones": {"root": {"translate": [{"time": 0}, {"time": 0.5, "x": 5}]}}},
    "C": {"bones": {"root": {"scale": [{"time": 0}, {"time": 1}]}}}
  }
})";

// There is no default label, so a compiler can warn when an enumerator is not handled. A value
// outside the enum falls through to "?".
const char* typeName(skel::EventType t) {
    switch (t) {
    case skel::EventType::Start: return "start";
    case skel::EventType::Interrupt: return "interrupt";
    case skel::EventType::End: return "end";
    case skel::EventType::Complete: return "complete";
    case skel::EventType::Dispose: return "dispose";
    case skel::EventType::Event: return "event";
    }
    return "?";
}

// Records every notification except Dispose as one line: frame number, type, animation and, for
// events, the event's name. "2 event:A:hit" is A's event in the second frame. Comparing the whole
// log checks order and timing at once, and an extra notification fails as well as a missing one.
class StateEvents : public ::testing::Test {
protected:
    void SetUp() override {
        loaded = load(kTracks);
        ASSERT_TRUE(loaded.data) << loaded.error;
        skeleton = std::make_unique<skel::Skeleton>(loaded.data.get());
        stateData = std::make_unique<skel::AnimationStateData>(loaded.data.get());
        state = std::make_unique<skel::AnimationState>(stateData.get());
        state->setListener([this](skel::EventType type, skel::TrackEntry* e, const skel::Event* ev) {
            // Disposal is left out of the log; the test that cares about it counts it with a
            // listener on the entry.
            if (type == skel::EventType::Dispose) return;
            std::string line = std::string(typeName(type)) + ":" + e->getAnimation()->getName();
            if (ev) line += ":" + ev->data->getName();
            log.push_back(frame + " " + line);
        });
    }
    // One frame: update, then apply.
    void step(float dt, int times = 1) {
        for (int i = 0; i < times; ++i) {
            // The number goes up before update, so a notification carries the frame that caused
            // it. Frame 0 means that it came straight from a call made before the first step.
            ++frameNo;
            frame = std::to_string(frameNo);
            state->update(dt);
            state->apply(*skeleton);
        }
    }
    using Log = std::vector<std::string>;

    // The order of these members matters: skeleton and stateData are built on raw pointers into
    // loaded, and state on one to stateData. Members are destroyed in reverse order, so each goes
    // before what it points to.
    skeltest::Loaded loaded;
    std::unique_ptr<skel::Skeleton> skeleton;
    std::unique_ptr<skel::AnimationStateData> stateData;
    std::unique_ptr<skel::AnimationState> state;
    Log log;
    std::string frame = "0";
    int frameNo = 0;
};

TEST_F(StateEvents, LoopCompletesAtEveryLoopEndWithEventsInOrder) {
    state->setAnimation(0, "A", true);
    // Nine quarter seconds reach 2.25 s. The event at 0.5 s falls in frames 2 and 6, the loop ends
    // in frames 4 and 8.
    step(0.25f, 9);
    EXPECT_EQ(log, (Log{"0 start:A", "2 event:A:hit", "4 complete:A", "6 event:A:hit", "8 complete:A"}));
}

TEST_F(StateEvents, EventBeforeTheLoopEndComesBeforeTheCompletionInTheSameFrame) {
    state->setAnimation(0, "A", true);
    step(0.4f);  // 0.4
    step(0.8f);  // 1.2: crosses the event at 0.5 and the loop end
    EXPECT_EQ(log, (Log{"0 start:A", "2 event:A:hit", "2 complete:A"}));
}

TEST_F(StateEvents, QueuedEntryStartsAtTheEndOfThePreviousOne) {
    state->setAnimation(0, "A", false);
    skel::TrackEntry* b = state->addAnimation(0, "B", false, 0);
    ASSERT_TRUE(b);
    // A delay of 0 asks for the end of the previous entry: A lasts 1 s and there is no mix to
    // subtract.
    EXPECT_FLOAT_EQ(b->getDelay(), 1.0f);
    step(0.25f, 7);
    // A completes when its time reaches 1 (frame 4); B takes over on the next update, and A ends
    // in that frame once it has been mixed out (at once: there is no mix).
    EXPECT_EQ(log, (Log{"0 start:A", "2 event:A:hit", "4 complete:A", "5 interrupt:A", "5 start:B", "5 end:A",
                        "6 complete:B"}));
}

TEST_F(StateEvents, QueuedDelayIsShortenedByTheMix) {
    stateData->setMix("A", "B", 0.25f);
    state->setAnimation(0, "A", false);
    skel::TrackEntry* b = state->addAnimation(0, "B", false, 0);
    // The mix should finish as A does, so B starts at 1 - 0.25 = 0.75 s.
    EXPECT_FLOAT_EQ(b->getDelay(), 0.75f);
    EXPECT_FLOAT_EQ(b->getMixDuration(), 0.25f);
    // A positive delay counts from the previous entry's start.
    skel::TrackEntry* c = state->addAnimation(0, "C", true, 0.1f);
    EXPECT_FLOAT_EQ(c->getDelay(), 0.1f);
}

TEST_F(StateEvents, QueuedAfterALoopWaitsForTheNextLoopEnd) {
    state->setAnimation(0, "A", true);
    step(0.25f, 6); // 1.5 s in
    skel::TrackEntry* b = state->addAnimation(0, "B", false, 0);
    // At 1.5 s the loop ends of A are 1 s, already past, and 2 s, so the delay counted from A's
    // start is 2.
    EXPECT_FLOAT_EQ(b->getDelay(), 2.0f);
}

TEST_F(StateEvents, ReplacingEndsTheOldEntryAndClearingEndsAllAndDisposesTheQueue) {
    skel::TrackEntry* a = state->setAnimation(0, "A", true);
    std::vector<std::string> own;
    a->setEndListener([&](skel::TrackEntry*) { own.push_back("own end:A"); });
    step(0.1f);
    state->setAnimation(0, "C", true);
    // Replacing A announces C at once, but A's end waits for the next frame, since A first has to
    // be mixed out.
    EXPECT_EQ(log.back(), "1 start:C");
    step(0.1f);
    EXPECT_EQ(log.back(), "2 end:A"); // mixed out (at once: no mix) in the first frame after
    EXPECT_EQ(own, (std::vector<std::string>{"own end:A"}));

    int disposed = 0;
    // The delay of 5 s keeps B in the queue, so it has not started when the tracks are cleared.
    skel::TrackEntry* queued = state->addAnimation(0, "B", false, 5);
    queued->setDisposeListener([&](skel::TrackEntry*) { ++disposed; });
    queued->setEndListener([&](skel::TrackEntry*) { ADD_FAILURE() << "a queued entry never started"; });
    log.clear();
    state->clearTracks();
    // Only the playing C gets an end. The queued B never started and is just disposed, which its
    // own listener counts.
    EXPECT_EQ(log, (Log{"2 end:C"}));
    EXPECT_EQ(disposed, 1);
    EXPECT_EQ(state->getCurrent(0), nullptr);
    step(0.1f);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(StateEvents, EntriesAfterDisposedOnesStartAfreshWithoutTheOldListeners) {
    // Disposed entries' memory is used again: nothing of them may carry over.
    int stale = 0;
    // The old entry gets settings and listeners that differ from the defaults, so anything carried
    // over shows. Its end adds 100 and the other listeners add 1, so a total of exactly 100 means
    // one end and no other call. At time scale 3 the first frame reaches only 0.3 s, before the
    // event.
    skel::TrackEntry* a = state->setAnimation(0, "A", true);
    a->setAlpha(0.3f);
    a->setTimeScale(3);
    a->setEventThreshold(1);
    a->setCompleteListener([&](skel::TrackEntry*) { ++stale; });
    a->setEventListener([&](skel::TrackEntry*, const skel::Event&) { ++stale; });
    a->setEndListener([&](skel::TrackEntry*) { stale += 100; }); // once, when A ends
    step(0.1f);
    state->setAnimation(0, "C", true);
    step(0.1f);
    EXPECT_EQ(stale, 100);
    // The entries are A, B and A, four frames each after the two above, so the last A plays in
    // frames 11 to 14. It passes 0.5 s in frame 12, at 0.6 s, and 1 s in frame 14, at 1.2 s.
    for (int i = 0; i < 3; ++i) {
        skel::TrackEntry* e = state->setAnimation(0, i % 2 ? "B" : "A", false);
        EXPECT_EQ(e->getAlpha(), 1);
        EXPECT_EQ(e->getTimeScale(), 1);
        EXPECT_EQ(e->getTrackTime(), 0);
        EXPECT_EQ(e->getMixingTo(), nullptr);
        EXPECT_EQ(e->getNext(), nullptr);
        step(0.3f, 4);
    }
    EXPECT_EQ(stale, 100);
    // The last one, A, played whole at full strength: its event and completion came, once.
    EXPECT_EQ(std::count(log.begin(), log.end(), "12 event:A:hit"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "14 complete:A"), 1);
    EXPECT_NEAR(skeleton->getRootBone()->rotation, 10, 1e-4);
}

TEST_F(StateEvents, EntryThatNeverPlayedIsDroppedWithoutAMix) {
    // The default mix makes a blend possible, yet A was never applied and has no pose to blend
    // from. It ends within the second call, before B starts.
    stateData->setDefaultMix(0.5f);
    state->setAnimation(0, "A", true);
    state->setAnimation(0, "B", true);
    EXPECT_EQ(log, (Log{"0 start:A", "0 interrupt:A", "0 end:A", "0 start:B"}));
    EXPECT_EQ(state->getCurrent(0)->getMixingFrom(), nullptr);
}

TEST_F(StateEvents, EntryListenerRunsBeforeTheStateListener) {
    skel::TrackEntry* a = state->setAnimation(0, "A", false);
    a->setCompleteListener([&](skel::TrackEntry* e) { log.push_back(frame + " own complete:" + e->getAnimation()->getName()); });
    step(0.5f, 2);
    EXPECT_EQ(log, (Log{"0 start:A", "1 event:A:hit", "2 own complete:A", "2 complete:A"}));
}

TEST_F(StateEvents, CompletionListenerMayStartTheNextAnimation) {
    // The workshop's trick pattern: on completion, loop an idle animation on the same track.
    skel::TrackEntry* a = state->setAnimation(1, "A", false);
    bool done = false;
    a->setCompleteListener([&](skel::TrackEntry* e) {
        EXPECT_EQ(e->getAnimation()->getName(), "A"); // still valid while its listeners run
        // The listener replaces the entry it is being called for. A is interrupted in that same
        // frame, but its end comes one frame later.
        state->setAnimation(1, "C", true);
        done = true;
    });
    step(0.5f, 3);
    EXPECT_TRUE(done);
    EXPECT_EQ(log, (Log{"0 start:A", "1 event:A:hit", "2 complete:A", "2 interrupt:A", "2 start:C", "3 end:A"}));
    EXPECT_EQ(state->getCurrent(1)->getAnimation()->getName(), "C");
}

TEST_F(StateEvents, TimeScalesOfStateAndEntryMultiply) {
    skel::TrackEntry* a = state->setAnimation(0, "A", true);
    state->setTimeScale(2);
    a->setTimeScale(2);
    // 0.25 s * 2 * 2 = 1 s, so a single frame takes A through its whole loop.
    step(0.25f);
    EXPECT_FLOAT_EQ(a->getTrackTime(), 1.0f);
    EXPECT_EQ(log.back(), "1 complete:A");
}

TEST_F(StateEvents, UnknownNamesAndTracksAreRefusedWithALogLine) {
    skeltest::LogRecorder rec;
    EXPECT_EQ(state->setAnimation(0, "Nope", true), nullptr);
    EXPECT_EQ(state->addAnimation(0, "Nope", true, 0), nullptr);
    EXPECT_EQ(state->setAnimation(-1, "A", true), nullptr);
    // kMaxTracks is the first index out of range. Each of the four refusals writes one log line
    // and starts nothing, so the notification log stays empty.
    EXPECT_EQ(state->setAnimation(skel::AnimationState::kMaxTracks, "A", true), nullptr);
    EXPECT_EQ(rec.lines.size(), 4u);
    step(0.1f);
    EXPECT_TRUE(log.empty());
}

TEST_F(StateEvents, EmptyAnimationMixesOutAndEndsTheTrack) {
    state->setAnimation(0, "A", true);
    step(0.5f);
    // A has turned the bone to 5 degrees by now. Fading to the empty animation over 0.5 s must
    // bring it back to the setup angle, 0.
    state->setEmptyAnimation(0, 0.5f);
    step(0.25f, 5);
    EXPECT_EQ(state->getCurrent(0), nullptr);
    EXPECT_NEAR(skeleton->getRootBone()->rotation, 0, 1e-5);
    // Mixed out at 0.5 s (frame 3); the empty entry ends on the next update.
    EXPECT_EQ(log.back(), "4 end:<empty>");
    EXPECT_NE(std::find(log.begin(), log.end(), "3 end:A"), log.end());
}

} // namespace
