// The opening (a tap skips it, it leaves by itself after 9 s, exactly once) and the farewell (it
// ends the game after both of its animations, at 1.25 times their speed), on the generated content.
#include "scenes/workshop/SceneFixture.h"

#include <fstream>

#include "Classes/frames/TKB0700_SceneBye.h"
#include "Classes/frames/TKB0700_SceneOpening.h"
#include "skeleton/core/Animation.h"
#include "skeleton/core/SkeletonData.h"
#include "skeleton/node/SkeletonAnimation.h"

namespace scenetest {
namespace {

using FramesTest = SceneTest;

void backKey() {
    eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, true);
    eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, false);
}

TEST_F(FramesTest, TheOpeningLeavesByItselfAfterNineSeconds) {
    run(TKB0700_SceneOpening::scene());
    frames(1); // the timeline's first step
    EXPECT_TRUE(contains(started(), "sfx/TKB0700_SceneOpening_Opening.ogg"));
    seconds(5.0f);
    auto at5 = started();
    EXPECT_TRUE(contains(at5, "sfx/starhit4.ogg"));
    EXPECT_TRUE(contains(at5, "sfx/voices_en/lorvik.ogg"));
    backKey();
    seconds(3.9f);
    EXPECT_FALSE(std::get<bool>(member("leaving"))) << "the back key does nothing";
    seconds(0.15f);
    EXPECT_TRUE(std::get<bool>(member("leaving")));
    EXPECT_TRUE(until([] { return runningClass() == "TKB0700_SceneMenu"; }, 2));
}

TEST_F(FramesTest, ATapSkipsTheOpeningOnceAndSilencesIt) {
    run(TKB0700_SceneOpening::scene());
    seconds(2.0f);
    int jingle = -1;
    for (auto& r : eng::AudioEngine::getBackend()->takeRecords())
        if (r.op == "play2d" && r.path.find("TKB0700_SceneOpening_Opening") != std::string::npos) jingle = r.id;
    ASSERT_NE(jingle, -1);
    tap(eng::Vec2(600, 300));
    EXPECT_TRUE(std::get<bool>(member("leaving")));
    tap(eng::Vec2(600, 300)); // input is off now; even if it arrived it would find nothing to do
    bool jingleStopped = false;
    int curtains = 0;
    for (auto& r : eng::AudioEngine::getBackend()->takeRecords()) {
        if (r.op == "stop" && r.id == jingle) jingleStopped = true;
        if (r.op == "play2d" && r.path.find("sfx/run.ogg") != std::string::npos) ++curtains;
    }
    EXPECT_TRUE(jingleStopped) << "the jingle stops at the tap";
    EXPECT_EQ(curtains, 1) << "one curtain for two taps";
    EXPECT_TRUE(until([] { return runningClass() == "TKB0700_SceneMenu"; }, 2));
    seconds(6.0f);
    EXPECT_FALSE(contains(started(), "sfx/starhit4.ogg")) << "the rest of the timeline never runs";
}

TEST_F(FramesTest, TheFarewellEndsTheGameAfterBothAnimationsAtOneAndAQuarterSpeed) {
    run(TKB0700_SceneBye::scene());
    auto* bye = layer<TKB0700_SceneBye>();
    ASSERT_NE(bye, nullptr);
    ASSERT_NE(bye->mascot, nullptr);
    ASSERT_FALSE(bye->mascot->isEmpty());
    auto* data = bye->mascot->getSkeletonData();
    float opening = data->findAnimation("ByeByeOpening")->getDuration();
    float loop = data->findAnimation("ByeByeLoop")->getDuration();
    // The loop is queued to start as the opening mixes out (0.2 s of mix).
    float total = (opening - 0.2f + loop) / 1.25f;
    EXPECT_TRUE(contains(started(), "sfx/bubbling.ogg"));
    backKey();
    seconds(total - 0.1f);
    EXPECT_FALSE(eng::Director::getInstance()->isEnded());
    EXPECT_TRUE(contains(started(), "sfx/voices_en/diza_bye.ogg")) << "said when the wave completes";
    EXPECT_TRUE(until([] { return eng::Director::getInstance()->isEnded(); }, 0.3f));
}

TEST_F(FramesTest, WithoutItsAnimationTheFarewellStillEndsTheGame) {
    // The mascot's files are missing: the scene must not wait for animations that never come.
    std::filesystem::path empty = dir_ / "no-content";
    std::filesystem::create_directories(empty);
    eng::FileUtils::getInstance()->setSearchPaths({empty.string()});
    run(TKB0700_SceneBye::scene());
    auto* bye = layer<TKB0700_SceneBye>();
    ASSERT_NE(bye, nullptr);
    EXPECT_TRUE(until([] { return eng::Director::getInstance()->isEnded(); }, 3));
}

TEST_F(FramesTest, AMascotThatLoadsWithoutItsAnimationsStillEndsTheGame) {
    // The skeleton and its atlas read fine, but neither animation the farewell plays is there.
    std::filesystem::path root = dir_ / "no-animations";
    std::filesystem::create_directories(root / "spine");
    {
        std::ofstream(root / "spine" / "DizaByeBye.json")
            << R"({"skeleton":{"spine":"3.8.99"},"bones":[{"name":"root"}],"slots":[],)"
            << R"("skins":[{"name":"default","attachments":{}},{"name":"NoSkin","attachments":{}}],)"
            << R"("animations":{"Idle":{}}})";
        std::ofstream(root / "spine" / "DizaByeBye.atlas") << "\nDizaByeBye.png\nsize: 4,4\nformat: RGBA8888\n"
                                                              "filter: Linear,Linear\nrepeat: none\n";
    }
    eng::FileUtils::getInstance()->setSearchPaths({root.string()});
    run(TKB0700_SceneBye::scene());
    auto* bye = layer<TKB0700_SceneBye>();
    ASSERT_NE(bye, nullptr);
    ASSERT_NE(bye->mascot, nullptr);
    ASSERT_FALSE(bye->mascot->isEmpty()) << "the fixture's skeleton loads";
    EXPECT_TRUE(until([] { return eng::Director::getInstance()->isEnded(); }, 3));
}

} // namespace
} // namespace scenetest
