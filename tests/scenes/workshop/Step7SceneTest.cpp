// Workshop step 7 (playing with the robot), run headless on the generated content.
#include "Classes/workshop/TKB0700_SceneMenu.h"
#include "Classes/workshop/TKB0700_SceneStep6Baterai.h"
#include "Classes/workshop/TKB0700_SceneStep7Bermain.h"
#include "engine/events/KeyCode.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "scenes/workshop/SceneFixture.h"
#include "skeleton/core/Animation.h"
#include "skeleton/core/Skeleton.h"
#include "skeleton/core/SkeletonData.h"
#include "skeleton/core/TrackEntry.h"
#include "skeleton/node/SkeletonAnimation.h"

using namespace scenetest;
using eng::TouchPhase;
using eng::Vec2;
using Step = TKB0700_SceneStep7Bermain;

namespace {

constexpr int kFullToEmpty = 10000; // frames

class Step7Test : public SceneTest {
protected:
    // Builds the step and steps to the frame of its opening (the narration starts there);
    // returns the step, with `drainFrames` already 1 when the update ran in that frame.
    Step* start(int robot) {
        CustomVar::ID_ROBOT = robot;
        run(Step::scene());
        started();
        EXPECT_TRUE(until([this] {
            for (auto& p : started())
                if (p.find("quest_bermain7_") != std::string::npos)
                    return true;
            return false;
        }, 1));
        return layer<Step>();
    }
    static std::string animation(Step* s) {
        const skel::TrackEntry* e = s->robot->getCurrent(1);
        return e && e->getAnimation() ? e->getAnimation()->getName() : "";
    }
    static Vec2 robotPoint(Step* s) {
        const eng::Rect b = s->robot->getSkeletonBounds();
        return s->robot->getPosition() + Vec2(b.midX(), b.midY());
    }
    static Vec2 keyAt(Step* s, int k) { return centre(s->pianoKeys[static_cast<size_t>(k - 1)].button); }
    static bool lit(Step* s, int k) {
        return s->pianoKeys[static_cast<size_t>(k - 1)].lamp->getChildByName("LAMPU_ON")->isVisible();
    }
    static int litCount(Step* s) {
        int n = 0;
        for (int k = 1; k <= 8; ++k)
            n += lit(s, k);
        return n;
    }
    // Steps until the robot is free again (its trick ended).
    void waitTrick(Step* s) { ASSERT_TRUE(until([s] { return s->robot->getTag() != 99; }, 5)); }
};

// Every robot has its six animations and its three trick sounds; taps play the tricks in
// order, a tap on a busy robot does nothing, and the robot goes back to "Idle" after each.
TEST_F(Step7Test, EachRobotPlaysItsThreeTricksInTurn) {
    for (int robot = 0; robot < 12; ++robot) {
        SCOPED_TRACE(robot);
        Step* s = start(robot);
        const std::string name = "TKB0700_Robot" + std::to_string(robot + 1);
        ASSERT_EQ(s->robot->getName(), name);
        for (const char* a : {"Idle", "Idle2", "IdleTransisi", "Klik1", "Klik2", "Klik3"})
            EXPECT_NE(s->robot->getSkeleton() ? s->robot->getSkeleton()->getData().findAnimation(a) : nullptr,
                      nullptr)
                << a;
        EXPECT_EQ(s->robot->getTag(), 0);
        for (const char* trick : {"Klik1", "Klik2", "Klik3", "Klik1"}) {
            SCOPED_TRACE(trick);
            tap(robotPoint(s));
            EXPECT_EQ(animation(s), trick);
            EXPECT_EQ(s->robot->getTag(), 99);
            const auto sounds = started();
            EXPECT_TRUE(contains(sounds, "sfx/" + name + "_" + trick + ".ogg"));
            // The name is made at run time, so the content check cannot see it: look here.
            EXPECT_TRUE(std::filesystem::exists(content_ / "sfx" / (name + "_" + trick + ".ogg")));
            // A tap while the trick runs changes nothing.
            tap(robotPoint(s));
            EXPECT_EQ(animation(s), trick);
            waitTrick(s);
            EXPECT_EQ(animation(s), "Idle");
            EXPECT_EQ(s->robot->getTag(), 1);
        }
        // A tap just beside the robot does nothing.
        const eng::Rect b = s->robot->getSkeletonBounds();
        tap(s->robot->getPosition() + Vec2(b.maxX() + 10, b.midY()));
        EXPECT_EQ(animation(s), "Idle");
    }
}

TEST_F(Step7Test, PianoKeysPlayTheirNotesAndLightTheirLamps) {
    Step* s = start(4);
    for (int k = 1; k <= 8; ++k) {
        SCOPED_TRACE(k);
        touch(TouchPhase::BEGAN, keyAt(s, k));
        frames(1);
        EXPECT_TRUE(contains(started(), "sfx/tutbesar" + std::to_string(k) + ".ogg"));
        EXPECT_TRUE(std::filesystem::exists(content_ / "sfx" / ("tutbesar" + std::to_string(k) + ".ogg")));
        EXPECT_EQ(s->pianoKeys[static_cast<size_t>(k - 1)].button->getTag(), 99);
        EXPECT_TRUE(s->pianoKeys[static_cast<size_t>(k - 1)].button->getChildByName("PIANO_ON")->isVisible());
        EXPECT_TRUE(lit(s, k));
        EXPECT_EQ(litCount(s), 1);
        touch(TouchPhase::ENDED, keyAt(s, k));
        frames(1);
        EXPECT_EQ(litCount(s), 0);
        EXPECT_EQ(s->pianoKeys[static_cast<size_t>(k - 1)].button->getTag(), 0);
    }
    // Sliding from the top key to the bottom one plays each key once, in order, and stops the
    // previous note each time.
    touch(TouchPhase::BEGAN, keyAt(s, 1));
    for (int k = 2; k <= 8; ++k)
        for (int i = 1; i <= 5; ++i) {
            touch(TouchPhase::MOVED, keyAt(s, k - 1) + (keyAt(s, k) - keyAt(s, k - 1)) * (i / 5.0f));
            frames(1);
        }
    std::vector<std::string> notes;
    int stops = 0;
    for (auto& r : eng::AudioEngine::getBackend()->takeRecords()) {
        if (r.op == "play2d" && r.path.find("tutbesar") != std::string::npos)
            notes.push_back(r.path.substr(r.path.find("tutbesar")));
        stops += r.op == "stop";
    }
    EXPECT_EQ(notes, (std::vector<std::string>{"tutbesar1.ogg", "tutbesar2.ogg", "tutbesar3.ogg", "tutbesar4.ogg",
                                               "tutbesar5.ogg", "tutbesar6.ogg", "tutbesar7.ogg", "tutbesar8.ogg"}));
    EXPECT_GE(stops, 7);
    EXPECT_TRUE(lit(s, 8));
    // A second finger on another key switches the lit key.
    touch(TouchPhase::BEGAN, keyAt(s, 3), 2);
    frames(1);
    EXPECT_TRUE(lit(s, 3));
    EXPECT_EQ(litCount(s), 1);
    // Lifting a finger on the robot starts a trick and releases every key.
    touch(TouchPhase::ENDED, robotPoint(s), 2);
    frames(1);
    EXPECT_EQ(animation(s), "Klik1");
    EXPECT_EQ(litCount(s), 0);
    touch(TouchPhase::ENDED, keyAt(s, 8), 1);
    waitTrick(s);
    // A touch taken away by the system on the robot releases the keys and plays no trick.
    touch(TouchPhase::BEGAN, keyAt(s, 2), 3);
    touch(TouchPhase::MOVED, robotPoint(s), 3);
    touch(TouchPhase::CANCELLED, robotPoint(s), 3);
    frames(1);
    EXPECT_EQ(litCount(s), 0);
    EXPECT_EQ(animation(s), "Idle");
}

// The indicator drains by 0.01 per cent a frame from the opening: 10000 frames, then the slump
// with the low-battery sound, the caption and the Next button, which leads back to step 6.
TEST_F(Step7Test, BatteryEmptiesOnTheTenThousandthFrameThenNextLeadsBackToStep6) {
    Step* s = start(6);
    const int atOpening = static_cast<int>(std::get<long long>(member("drainFrames")));
    EXPECT_LE(atOpening, 1);
    // Next is invisible and unusable until the battery is empty.
    EXPECT_FLOAT_EQ(s->btnNext->getScale(), 0.0f);
    tap(s->btnNext, 1);
    EXPECT_EQ(runningClass(), "TKB0700_SceneStep7Bermain");
    EXPECT_FALSE(ZeltoGUI::shouldShowTransition);
    const int done = static_cast<int>(std::get<long long>(member("drainFrames")));
    frames(kFullToEmpty - 1 - done);
    EXPECT_EQ(std::get<long long>(member("drainFrames")), kFullToEmpty - 1);
    EXPECT_GT(s->chargeBar->getPercentage(), 0.0f);
    EXPECT_FALSE(s->batteryEmpty);
    started();
    frames(1);
    EXPECT_TRUE(s->batteryEmpty);
    ASSERT_TRUE(until([s] { return s->batteryEmpty; }, 1));
    EXPECT_EQ(std::get<long long>(member("drainFrames")), kFullToEmpty);
    EXPECT_EQ(s->chargeBar->getPercentage(), 0.0f);
    EXPECT_TRUE(s->emptyShown);
    EXPECT_EQ(animation(s), "IdleTransisi");
    const auto sounds = started();
    EXPECT_TRUE(contains(sounds, "sfx/low_battery.ogg"));
    EXPECT_TRUE(contains(sounds, "sfx/Robot_IdleTransisi.ogg"));
    // Taps on the robot do nothing now; the piano still plays.
    tap(robotPoint(s));
    EXPECT_EQ(animation(s), "IdleTransisi");
    tap(keyAt(s, 5));
    EXPECT_TRUE(contains(started(), "sfx/tutbesar5.ogg"));

    ASSERT_TRUE(until([s] { return animation(s) == "Idle2"; }, 5));
    tap(robotPoint(s));
    EXPECT_EQ(animation(s), "Idle2");
    seconds(1.05f);
    EXPECT_NEAR(s->captionPanel->getPositionY(), 100.0f, 0.5f);
    EXPECT_FLOAT_EQ(s->btnNext->getScale(), 1.0f);
    auto* label = find("captionLabel");
    ASSERT_NE(label, nullptr);
    // Next leads back to step 6 for new batteries, keeping the music.
    tap(s->btnNext);
    EXPECT_EQ(s->nextTarget, 1);
    EXPECT_TRUE(until([] { return runningClass() == "TKB0700_SceneStep6Baterai"; }, 5));
}

// A trick running when the battery runs out finishes first; the slump follows it, once.
TEST_F(Step7Test, EmptyDuringATrickWaitsForTheTrickAndRunsOnce) {
    Step* s = start(11);
    frames(kFullToEmpty - 10);
    tap(robotPoint(s));
    ASSERT_EQ(animation(s), "Klik1");
    ASSERT_TRUE(until([s] { return s->batteryEmpty; }, 1));
    EXPECT_FALSE(s->emptyShown);
    EXPECT_EQ(animation(s), "Klik1");
    ASSERT_TRUE(until([s] { return s->emptyShown; }, 5));
    EXPECT_EQ(animation(s), "IdleTransisi");
    ASSERT_TRUE(until([s] { return animation(s) == "Idle2"; }, 5));
    int lowBattery = 0;
    seconds(3);
    s->animBateraiHabis();
    for (auto& p : started())
        lowBattery += p == "sfx/low_battery.ogg";
    EXPECT_EQ(lowBattery, 1);
    EXPECT_EQ(animation(s), "Idle2");
}

// Six and seven loop: Next from the empty step 7 to step 6, the holder filled again, Next to a
// fresh step 7 with a full battery and the first trick again; the menu button leaves.
TEST_F(Step7Test, SecondRoundStartsFullAndTheMenuButtonLeaves) {
    WorkshopStep::seedForTests = 7u;
    Step* s = start(2);
    tap(robotPoint(s));
    waitTrick(s);
    EXPECT_EQ(s->clickIndex, 2);
    frames(kFullToEmpty);
    ASSERT_TRUE(s->batteryEmpty);
    ASSERT_TRUE(until([s] { return s->btnNext->getScale() >= 1.0f; }, 5));
    tap(s->btnNext);
    ASSERT_TRUE(until([] { return runningClass() == "TKB0700_SceneStep6Baterai"; }, 5));
    seconds(1.0f);
    auto* six = layer<TKB0700_SceneStep6Baterai>();
    six->btnNextCb(nullptr); // next acts always in this step
    ASSERT_TRUE(until([] { return runningClass() == "TKB0700_SceneStep7Bermain"; }, 5));
    seconds(1.0f);
    Step* again = layer<Step>();
    EXPECT_GT(again->chargeBar->getPercentage(), 99.0f);
    EXPECT_FALSE(again->batteryEmpty);
    EXPECT_EQ(again->clickIndex, 1);
    tap(robotPoint(again));
    EXPECT_EQ(animation(again), "Klik1");
    started();
    eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, false);
    frames(1);
    EXPECT_EQ(again->nextTarget, 0);
    EXPECT_TRUE(until([] { return runningClass() == "TKB0700_SceneMenu"; }, 5));
}

} // namespace
