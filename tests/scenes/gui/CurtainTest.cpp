// The curtain between scenes: closing with its timings and continuation, opening with the input
// switched off until 0.3 s, and a scene change through both halves.
#include "Classes/scene/ZeltoScene.h"
#include "engine/scene/Sprite.h"
#include "scenes/gui/GuiFixture.h"

namespace guitest {
namespace {

// Many tests below step to one frame before a deadline, check that nothing has happened, then step
// 1/60 s more. A changed duration in the curtain therefore fails them even when it is off by a
// single frame.
class Curtain : public GuiTest {
protected:
    // The holder the curtain adds to the layer (z-order 1000) and its two curtains and title.
    eng::Node* holderIn(eng::Node* layer) const {
        // Found by z-order alone; null means that no curtain is on this layer.
        for (eng::Node* c : layer->getChildren())
            if (c->getLocalZOrder() == 1000)
                return c;
        return nullptr;
    }
};

TEST_F(Curtain, ClosingRunsTheContinuationWhenTheTitleHasShown) {
    int runs = 0;
    ZeltoGUI::_callback = [&] { ++runs; };
    ZeltoGUI::showTransitionIn(main, false);
    EXPECT_FALSE(ZeltoGUI::_callback) << "taken out at once";
    // Tells whoever comes next that a closed curtain is waiting to be opened; showTransitionOut()
    // does nothing without it.
    EXPECT_TRUE(ZeltoGUI::shouldShowTransition);
    EXPECT_TRUE(wasPlayed("sfx/run.ogg"));

    eng::Node* holder = holderIn(main);
    ASSERT_TRUE(holder);
    ASSERT_EQ(holder->getChildrenCount(), 3u);
    const float W = GlobalVar::winSize.width, H = GlobalVar::winSize.height;
    // The children are addressed by position: right curtain, left curtain, title. Adding them in
    // another order breaks these tests.
    auto* right = dynamic_cast<eng::Sprite*>(holder->getChildren()[0]);
    auto* left = dynamic_cast<eng::Sprite*>(holder->getChildren()[1]);
    auto* title = dynamic_cast<eng::Sprite*>(holder->getChildren()[2]);
    ASSERT_TRUE(right && left && title);
    EXPECT_FALSE(right->isFlippedX());
    EXPECT_TRUE(left->isFlippedX());
    // Each curtain is anchored at its inner edge. With the right one at W and the left one at 0
    // both begin just outside the screen, and they meet when both positions reach W / 2.
    EXPECT_EQ(right->getAnchorPoint(), eng::Vec2(0, 0.5f));
    EXPECT_EQ(left->getAnchorPoint(), eng::Vec2(1, 0.5f));
    EXPECT_FLOAT_EQ(right->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(right->getScaleY(), 1.1f);
    EXPECT_FLOAT_EQ(right->getPositionX(), W);
    EXPECT_FLOAT_EQ(left->getPositionX(), 0);
    EXPECT_EQ(title->getOpacity(), 0);
    EXPECT_FLOAT_EQ(title->getScale(), 1.5f);

    seconds(0.2f);
    EXPECT_EQ(title->getOpacity(), 0) << "the title waits 0.2 s";
    seconds(0.05f);
    EXPECT_GT(title->getOpacity(), 0);
    // Sine-in: slow at first, so the curtains have gone less than half their way at half time.
    EXPECT_GT(right->getPositionX(), W * 0.75f);
    // Now 0.5 s in, when the curtains have met. The title still needs its last 0.05 s, and the
    // continuation waits for it.
    seconds(0.25f);
    EXPECT_NEAR(right->getPositionX(), W / 2, 0.01f);
    EXPECT_NEAR(left->getPositionX(), W / 2, 0.01f);
    EXPECT_FLOAT_EQ(right->getPositionY(), H / 2);
    // Ends at 0.55 s less one frame: title fully shown, continuation not yet run.
    seconds(0.05f - 1.0f / 60);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(title->getOpacity(), 255);
    EXPECT_NEAR(title->getScale(), 1.0f, 1e-4f);
    seconds(1.0f / 60);
    EXPECT_EQ(runs, 1) << "0.55 s after the start";
    // A further second shows that the continuation does not repeat.
    seconds(1.0f);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(holder->getParent()) << "the closed curtain stays";
}

// Closing mutes the main layer itself and leaves the dispatcher on, unlike opening, which turns
// input off for everything.
TEST_F(Curtain, ClosingPausesOnlyTheMainLayer) {
    ZeltoGUI::showTransitionIn(main, false);
    backKey();
    tap(eng::Vec2(20, 20));
    EXPECT_EQ(main->keys, 0);
    EXPECT_EQ(main->touches, 0);
    EXPECT_TRUE(eng::EventDispatcher::instance().isEnabled());
}

TEST_F(Curtain, OpeningWithoutAClosingDoesNothing) {
    int runs = 0;
    ZeltoGUI::_callback = [&] { ++runs; };
    ZeltoGUI::showTransitionOut(main);
    // The callback is not consumed on this early way out, so a caller that needs its continuation
    // cannot count on showTransitionOut() to run it without a closed curtain.
    EXPECT_TRUE(ZeltoGUI::_callback) << "left for whoever runs next";
    EXPECT_EQ(holderIn(main), nullptr);
    EXPECT_TRUE(eng::EventDispatcher::instance().isEnabled());
    seconds(1.0f);
    EXPECT_EQ(runs, 0);
}

TEST_F(Curtain, OpeningKeepsInputOffUntilThreeTenthsOfASecond) {
    // Set by hand in place of a finished closing, so the opening half can be tested alone.
    ZeltoGUI::shouldShowTransition = true;
    int runs = 0;
    bool inputDuringRun = false;
    ZeltoGUI::_callback = [&] {
        ++runs;
        // Noted inside the continuation because afterwards the order could no longer be told:
        // input would be on either way.
        inputDuringRun = eng::EventDispatcher::instance().isEnabled();
    };
    ZeltoGUI::showTransitionOut(main);
    EXPECT_FALSE(ZeltoGUI::shouldShowTransition);
    EXPECT_FALSE(ZeltoGUI::_callback);
    EXPECT_FALSE(eng::EventDispatcher::instance().isEnabled());
    eng::Node* holder = holderIn(main);
    ASSERT_TRUE(holder);
    auto* right = holder->getChildren()[0];
    auto* title = holder->getChildren()[2];
    const float W = GlobalVar::winSize.width;
    // The opening starts from the closed picture, with the curtains meeting in the middle and the
    // title fully visible.
    EXPECT_FLOAT_EQ(right->getPositionX(), W / 2);
    EXPECT_EQ(title->getOpacity(), 255);

    seconds(0.3f - 1.0f / 60);
    EXPECT_NEAR(right->getPositionX(), W, 0.01f);
    EXPECT_EQ(title->getOpacity(), 0);
    // The curtain already looks open, yet the key must still be swallowed until the next frame.
    backKey();
    EXPECT_EQ(main->keys, 0);
    EXPECT_EQ(runs, 0);
    seconds(1.0f / 60);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(inputDuringRun) << "input is back before the continuation runs";
    EXPECT_EQ(holderIn(main), nullptr) << "the holder removes itself";
    backKey();
    EXPECT_EQ(main->keys, 1);
}

TEST_F(Curtain, WithoutItsPicturesTheCurtainKeepsItsTimeline) {
    // No picture can be found from here on. The continuation still has to run, or a scene change
    // would never happen and the opening would leave input switched off.
    eng::FileUtils::getInstance()->setSearchPaths({"/nonexistent-zelto-folder/"});
    int runs = 0;
    ZeltoGUI::_callback = [&] { ++runs; };
    ZeltoGUI::showTransitionIn(main, false);
    seconds(0.55f - 1.0f / 60);
    EXPECT_EQ(runs, 0);
    seconds(1.0f / 60);
    EXPECT_EQ(runs, 1);
    // Set again because the closing took the first one out.
    ZeltoGUI::_callback = [&] { ++runs; };
    ZeltoGUI::showTransitionOut(main);
    seconds(0.3f);
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(eng::EventDispatcher::instance().isEnabled());
}

TEST_F(Curtain, ASceneChangeThroughBothHalves) {
    // The old scene closes the curtain and replaces itself; the new one opens it.
    eng::RefPtr<eng::Scene> next(eng::Scene::create());
    ProbeLayer* nextMain = ProbeLayer::create();
    // The scene's main layer carries tag 1, the same tag by which the tests below fetch the layer
    // of a game scene.
    nextMain->setTag(1);
    next->addChild(nextMain);
    bool opened = false;
    // Setting a new callback from inside the running one works because the curtain took the
    // running one out of _callback beforehand. The inner one is then left for the opening half.
    ZeltoGUI::_callback = [&] {
        eng::Director::getInstance()->replaceScene(next.get());
        ZeltoGUI::_callback = [&] { opened = true; };
    };
    ZeltoGUI::showTransitionIn(main, false);
    seconds(0.55f);
    ASSERT_EQ(eng::Director::getInstance()->getMainLayer(), nextMain);
    // Called by hand, since the probe layer does not open the curtain on its own as a ZeltoScene
    // does.
    ZeltoGUI::showTransitionOut(nextMain);
    EXPECT_FALSE(eng::EventDispatcher::instance().isEnabled());
    seconds(0.3f);
    EXPECT_TRUE(opened);
    backKey();
    EXPECT_EQ(nextMain->keys, 1);
}

// A game scene with the shared life cycle, counting its openings.
class OpeningScene : public ZeltoScene {
public:
    static OpeningScene* create() { return createWithPrefix<OpeningScene>("OpeningScene/"); }
    bool init() override { return initScene("scn_test", true, true); }
    void playOpening() override {
        ++openings;
        // Read before the base class runs, so nothing it does can change the recorded state.
        inputOnAtOpening = eng::EventDispatcher::instance().isEnabled();
        ZeltoScene::playOpening();
    }
    int openings = 0;
    bool inputOnAtOpening = false;
};

TEST_F(Curtain, AGameSceneOpensTheCurtainBeforeItsOpening) {
    eng::RefPtr<eng::Scene> next(ZeltoScene::sceneWith<OpeningScene>());
    auto* layer = dynamic_cast<OpeningScene*>(next->getChildByTag(1));
    ASSERT_TRUE(layer);
    // Only the closing half is started here. The new scene finds the flag set and opens the
    // curtain itself.
    ZeltoGUI::_callback = [&] { eng::Director::getInstance()->replaceScene(next.get()); };
    ZeltoGUI::showTransitionIn(main, false);
    seconds(0.55f); // the scene change happens at the end of the frame that asked for it
    ASSERT_EQ(eng::Director::getInstance()->getMainLayer(), layer);
    // Flag cleared and input off show that the opening has already begun in the frame of the scene
    // change, so the 0.3 s count from here.
    EXPECT_FALSE(ZeltoGUI::shouldShowTransition);
    EXPECT_FALSE(eng::EventDispatcher::instance().isEnabled());
    seconds(0.3f - 1.0f / 60);
    EXPECT_EQ(layer->openings, 0);
    seconds(1.0f / 60);
    EXPECT_EQ(layer->openings, 1);
    EXPECT_TRUE(layer->inputOnAtOpening);
}

TEST_F(Curtain, AGameSceneWithoutACurtainOpensAfterAShortDelay) {
    eng::RefPtr<eng::Scene> next(ZeltoScene::sceneWith<OpeningScene>());
    auto* layer = dynamic_cast<OpeningScene*>(next->getChildByTag(1));
    eng::Director::getInstance()->replaceScene(next.get());
    // One frame for the replacement to take effect; the 0.05 s delay is measured after it.
    seconds(1.0f / 60);
    ASSERT_EQ(eng::Director::getInstance()->getMainLayer(), layer);
    seconds(0.05f - 1.0f / 60);
    EXPECT_EQ(layer->openings, 0);
    seconds(1.0f / 60);
    EXPECT_EQ(layer->openings, 1);
}

} // namespace
} // namespace guitest
