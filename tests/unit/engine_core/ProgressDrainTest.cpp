// A charge indicator drained by a fixed step per frame empties on an exact frame, whatever the
// frame time, and reports it once.
#include <gtest/gtest.h>

#include "engine/base/AutoreleasePool.h"
#include "engine/scene/Director.h"
#include "engine/scene/ProgressDrain.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace {

// A bar that only the caller holds: the autorelease pool, which the director would drain at the
// end of a frame, lets go of it (and of its sprite) here.
RefPtr<ProgressTimer> barAt(float percent) {
    RefPtr<ProgressTimer> bar(ProgressTimer::create(Sprite::create()));
    bar->setType(ProgressTimer::Type::BAR);
    bar->setPercentage(percent);
    AutoreleasePool::instance().drain();
    return bar;
}

struct DrainCase {
    float from, step;
    long long steps; // the step that shows 0
};

TEST(ProgressDrain, EmptiesOnTheExactStepAndReportsItOnce) {
    const DrainCase cases[] = {
        {100, 0.01f, 10000}, // float accumulation would be off by rounding here
        {100, 0.5f, 200},
        {50, 0.01f, 5000},
        {1, 0.3f, 4}, // a last partial step still empties the bar
        {0, 0.01f, 1},  // an empty bar reports on the first step
    };
    for (const DrainCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " by " << c.step);
        RefPtr<ProgressTimer> bar = barAt(c.from);
        ProgressDrain drain;
        drain.start(bar.get(), c.step);
        EXPECT_EQ(drain.stepsTotal(), c.steps);
        float last = c.from;
        for (long long n = 1; n < c.steps; ++n) {
            ASSERT_FALSE(drain.step()) << "empty early at step " << n;
            ASSERT_GT(bar->getPercentage(), 0.0f) << n;
            ASSERT_LT(bar->getPercentage(), last) << n;
            last = bar->getPercentage();
        }
        EXPECT_TRUE(drain.step());
        EXPECT_EQ(bar->getPercentage(), 0.0f);
        EXPECT_TRUE(drain.empty());
        EXPECT_FALSE(drain.running());
        // Further steps neither report again nor move the bar.
        bar->setPercentage(30);
        EXPECT_FALSE(drain.step());
        EXPECT_EQ(bar->getPercentage(), 30.0f);
    }
}

TEST(ProgressDrain, HalfwayShowsHalfWithoutDrift) {
    RefPtr<ProgressTimer> bar = barAt(100);
    ProgressDrain drain;
    drain.start(bar.get(), 0.01f);
    for (int n = 0; n < 5000; ++n)
        drain.step();
    EXPECT_NEAR(bar->getPercentage(), 50.0f, 1e-4f);
    EXPECT_EQ(drain.stepsDone(), 5000);
}

// Driven from a node's per-frame update, the frame count matters, not the frame time.
class Drained : public Node {
public:
    static Drained* create() {
        auto* d = new Drained();
        d->init();
        d->autorelease();
        return d;
    }
    void update(float) override {
        ++frames;
        if (drain.step()) emptyAt = frames;
    }
    ProgressDrain drain;
    int frames = 0;
    int emptyAt = -1;
};

TEST(ProgressDrain, CountsFramesNotSecondsAndHoldsItsBar) {
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->stepFrame(1.0f / 60);
    Drained* node = Drained::create();
    scene->addChild(node);
    {
        // The bar lives only through the drain: the node tree does not hold it.
        RefPtr<ProgressTimer> bar = barAt(2);
        node->drain.start(bar.get(), 0.01f);
    }
    node->scheduleUpdate();
    for (int i = 0; i < 300 && node->emptyAt < 0; ++i)
        Director::getInstance()->stepFrame(i % 2 ? 1.0f / 20 : 1.0f / 90); // uneven frame times
    EXPECT_EQ(node->emptyAt, 200);
    node->drain.stop();
    Director::reset();
}

TEST(ProgressDrain, GoesOnFromAValueSetMeanwhile) {
    RefPtr<ProgressTimer> bar = barAt(100);
    ProgressDrain drain;
    drain.start(bar.get(), 0.5f);
    for (int n = 0; n < 10; ++n)
        drain.step();
    EXPECT_FLOAT_EQ(bar->getPercentage(), 95.0f);
    bar->setPercentage(2); // four more steps
    for (int n = 1; n < 4; ++n)
        EXPECT_FALSE(drain.step()) << n;
    EXPECT_TRUE(drain.step());
    EXPECT_EQ(drain.stepsDone(), 14);
    EXPECT_EQ(drain.stepsTotal(), 14);
}

TEST(ProgressDrain, RefusesANonPositiveStep) {
    RefPtr<ProgressTimer> bar = barAt(40);
    ProgressDrain drain;
    drain.start(bar.get(), 0);
    EXPECT_FALSE(drain.step());
    EXPECT_FALSE(drain.running());
    EXPECT_EQ(bar->getPercentage(), 40.0f);
}

} // namespace
