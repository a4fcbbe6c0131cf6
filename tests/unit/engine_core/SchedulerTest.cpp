/*
 * Steps the director at a fixed 1/60 s per frame and counts how often node timers and per-frame
 * updates run. The fixture puts a fresh scene on stage and resets the director afterwards; the
 * tests hang nodes on that scene, schedule callbacks and compare the counts. A node ticks while it
 * is on stage and not paused, so the order of addChild, scheduling and stepping matters.
 */
#include <gtest/gtest.h>

#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

using namespace eng;

namespace {
constexpr float kDt = 1.0f / 60;

class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        // Spends one frame on the scene change, so the frames a test counts start after it.
        Director::getInstance()->stepFrame(kDt);
    }
    void TearDown() override { Director::reset(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) Director::getInstance()->stepFrame(kDt);
    }
    Scene* scene = nullptr;
};

class Ticker : public Node {
public:
    static Ticker* create() {
        auto* t = new Ticker();
        t->autorelease();
        return t;
    }
    void update(float dt) override { ++updates; }
    int updates = 0;
};
} // namespace

TEST_F(SchedulerTest, TimersHonourIntervalRepeatAndDelay) {
    struct Case {
        float interval;
        int repeat;
        float delay;
        int frames;
        int expectedRuns;
    };
    // At 1/60 s a frame, 60 frames make 1 s and so two runs at 0.5 s. The delayed timer is checked
    // at 59 and 61 frames, on either side of its 1 s mark.
    const Case cases[] = {
        {0, -1, 0, 10, 10},       // every frame
        {0.5f, -1, 0, 60, 2},     // twice a second
        {0.5f, 2, 0, 600, 3},     // first run plus two repeats
        {0, 0, 1.0f, 59, 0},      // once after a second: not yet
        {0, 0, 1.0f, 61, 1},      // once after a second
    };
    for (const auto& c : cases) {
        Node* n = Node::create();
        scene->addChild(n);
        int runs = 0;
        n->schedule([&](float) { ++runs; }, c.interval, c.repeat, c.delay, "k");
        frames(c.frames);
        EXPECT_EQ(runs, c.expectedRuns) << "interval " << c.interval << " repeat " << c.repeat << " delay " << c.delay;
        // The timer holds a reference to this iteration's runs, so the node must leave the stage
        // before runs goes out of scope.
        n->removeFromParent();
    }
}

TEST_F(SchedulerTest, CallbackMayUnscheduleItselfAndOthers) {
    Node* n = Node::create();
    scene->addChild(n);
    int a = 0, b = 0;
    n->schedule([&](float) {
        ++a;
        // b was scheduled after a, yet its count must stay 0: a removal made inside a callback
        // already holds within the same frame.
        n->unschedule("a");
        n->unschedule("b");
    }, "a");
    n->schedule([&](float) { ++b; }, "b");
    frames(5);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
}

TEST_F(SchedulerTest, PausedNodeAndOffStageNodeDoNotTick) {
    Ticker* t = Ticker::create();
    t->retain(); // survives the frames it spends off stage
    t->scheduleUpdate();
    frames(3);
    EXPECT_EQ(t->updates, 0); // not on stage yet
    scene->addChild(t);
    frames(3);
    EXPECT_EQ(t->updates, 3);
    t->pause();
    frames(3);
    EXPECT_EQ(t->updates, 3);
    t->resume();
    frames(1);
    EXPECT_EQ(t->updates, 4);
    t->release();
}

TEST_F(SchedulerTest, CleanupRemovesUpdatesAndTimers) {
    Ticker* t = Ticker::create();
    scene->addChild(t);
    t->scheduleUpdate();
    int runs = 0;
    t->schedule([&](float) { ++runs; }, "k");
    t->unscheduleAllCallbacks();
    frames(3);
    EXPECT_EQ(t->updates, 0);
    EXPECT_EQ(runs, 0);
}
