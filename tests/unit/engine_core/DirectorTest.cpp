/*
 * Checks how a view fits a fixed design size into differently shaped frames, and how the Director
 * moves between scenes and counts frames. The view cases stand alone; the Director ones share a
 * singleton, which the fixture resets after each test. Scenes that write their life-cycle calls to
 * a common log make the order of a switch visible. Time passes only through explicit frame steps
 * of 1/60 s, so a test can tell on which frame something happens.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/events/EventDispatcher.h"
#include "engine/platform/View.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

using namespace eng;

namespace {
constexpr float kDt = 1.0f / 60;

class DirectorTest : public ::testing::Test {
protected:
    void TearDown() override { Director::reset(); }
    // Outlives TearDown, where the scenes still report their exit.
    std::vector<std::string> log;
};

// Logs entering after the base class has done its part and leaving before it does. The log is held
// by plain pointer and must outlive the scene; the name is not copied either, so it has to be a
// literal or live as long.
class TracedScene : public Scene {
public:
    static TracedScene* create(std::vector<std::string>* log, const char* name) {
        auto* s = new TracedScene();
        s->log_ = log;
        s->name_ = name;
        s->init();
        // Gives the creation reference to the autorelease pool, so callers pass the scene straight
        // to the Director and never release it themselves.
        s->autorelease();
        return s;
    }
    void onEnter() override {
        Scene::onEnter();
        log_->push_back(std::string("enter ") + name_);
    }
    void onEnterTransitionDidFinish() override {
        Scene::onEnterTransitionDidFinish();
        log_->push_back(std::string("shown ") + name_);
    }
    void onExit() override {
        log_->push_back(std::string("exit ") + name_);
        Scene::onExit();
    }

private:
    std::vector<std::string>* log_ = nullptr;
    const char* name_ = "";
};
} // namespace

TEST(ViewTest, ResolutionPoliciesGiveTheVisibleSize) {
    struct Case {
        Size frame;
        ResolutionPolicy policy;
        Size visible;
        Rect viewport;
    };
    // FIXED_HEIGHT keeps the design height of 768 and lets the width follow the frame: 768 * 16 /
    // 9 = 1365.3 for 1280x720, with no bars. SHOW_ALL keeps the whole 1664x768 and centres it. At
    // 2400x1000 the scale is 1000 / 768, the picture is 2166.7 wide and (2400 - 2166.7) / 2 =
    // 116.7 stays free on each side; at 1664x1000 the scale is 1 and 116 stays free above and
    // below.
    const Case cases[] = {
        {{1280, 720}, ResolutionPolicy::FIXED_HEIGHT, {768.0f * 16 / 9, 768}, {0, 0, 1280, 720}},
        {{1024, 768}, ResolutionPolicy::FIXED_HEIGHT, {1024, 768}, {0, 0, 1024, 768}},
        {{2400, 1000}, ResolutionPolicy::SHOW_ALL, {1664, 768}, {(2400 - 1664 * 1000.0f / 768) / 2, 0, 1664 * 1000.0f / 768, 1000}},
        {{1664, 1000}, ResolutionPolicy::SHOW_ALL, {1664, 768}, {0, (1000 - 768) / 2.0f, 1664, 768}},
    };
    for (const auto& c : cases) {
        View v("t", c.frame);
        v.setDesignResolutionSize(1664, 768, c.policy);
        EXPECT_NEAR(v.getVisibleSize().width, c.visible.width, 1e-2);
        EXPECT_NEAR(v.getVisibleSize().height, c.visible.height, 1e-2);
        EXPECT_NEAR(v.getViewport().origin.x, c.viewport.origin.x, 1e-2);
        EXPECT_NEAR(v.getViewport().origin.y, c.viewport.origin.y, 1e-2);
        EXPECT_NEAR(v.getViewport().size.width, c.viewport.size.width, 1e-2);
        // A pixel and its design point map back and forth.
        Vec2 px(c.frame.width * 0.25f, c.frame.height * 0.75f);
        Vec2 back = v.designToPixel(v.pixelToDesign(px));
        EXPECT_NEAR(back.x, px.x, 1e-3);
        EXPECT_NEAR(back.y, px.y, 1e-3);
    }
    // The top-left pixel is the design point at the top of the visible area.
    View v("t", {1280, 720});
    v.setDesignResolutionSize(1664, 768, ResolutionPolicy::FIXED_HEIGHT);
    // Pixel y counts downwards while design y counts upwards, so pixel row 0 maps to the full
    // height of 768.
    EXPECT_NEAR(v.pixelToDesign({0, 0}).y, 768, 1e-3);
}

TEST_F(DirectorTest, ReplaceSceneSwapsOnTheNextFrame) {
    auto* d = Director::getInstance();
    d->runWithScene(TracedScene::create(&log, "a"));
    d->stepFrame(kDt);
    d->replaceScene(TracedScene::create(&log, "b"));
    // The request alone changes nothing: scene "a" stays until the next step, which then runs the
    // exit, the entry and the shown call in that order.
    EXPECT_EQ(log, (std::vector<std::string>{"enter a", "shown a"}));
    d->stepFrame(kDt);
    EXPECT_EQ(log, (std::vector<std::string>{"enter a", "shown a", "exit a", "enter b", "shown b"}));
}

TEST_F(DirectorTest, CrossFadeKeepsTheOldSceneUntilItsEndAndBlocksInput) {
    auto* d = Director::getInstance();
    d->runWithScene(TracedScene::create(&log, "a"));
    d->stepFrame(kDt);
    log.clear();
    // At 1/60 s a frame, 0.25 s is 15 frames: one step below starts the fade, 13 more reach frame
    // 14 with both scenes still alive, and the last one ends it. The old scene leaves before the
    // new one is reported as shown, and input returns on that same frame.
    d->replaceSceneWithCrossFade(TracedScene::create(&log, "b"), 0.25f);
    d->stepFrame(kDt);
    EXPECT_EQ(log, (std::vector<std::string>{"enter b"}));
    EXPECT_FALSE(EventDispatcher::instance().isEnabled());
    for (int i = 0; i < 13; ++i) d->stepFrame(kDt);
    EXPECT_EQ(log, (std::vector<std::string>{"enter b"}));
    d->stepFrame(kDt); // 15 frames = 0.25 s
    EXPECT_EQ(log, (std::vector<std::string>{"enter b", "exit a", "shown b"}));
    EXPECT_TRUE(EventDispatcher::instance().isEnabled());
}

TEST_F(DirectorTest, StoppedFrameLoopDoesNothingAndEndStopsForGood) {
    auto* d = Director::getInstance();
    d->runWithScene(Scene::create());
    d->stepFrame(kDt);
    d->stopAnimation();
    d->stepFrame(kDt);
    // The step taken while stopped is not counted, so the total is still that of the first step.
    EXPECT_EQ(d->getTotalFrames(), 1u);
    d->startAnimation();
    d->stepFrame(kDt);
    EXPECT_EQ(d->getTotalFrames(), 2u);
    d->end();
    // A step after the end leaves the total at 2, just as a stopped loop would.
    d->stepFrame(kDt);
    EXPECT_TRUE(d->isEnded());
    EXPECT_EQ(d->getTotalFrames(), 2u);
}
