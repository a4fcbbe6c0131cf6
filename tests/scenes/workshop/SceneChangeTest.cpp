// Scene changes through the curtain on the generated content: the new scene replaces the old one
// only with every picture of its tree decoded (waiting under the closed curtain while decodes run,
// however long they take), the old scene's pictures go once it is gone, and the robot skeleton
// steps 1 and 7 show is read while the curtain closes and released when the robot leaves.
// Decodes are held back by occupying every background thread, so nothing depends on how fast
// the machine decodes.
#include "Classes/app/GameState.h"
#include "Classes/shell/SceneFlow.h"
#include "Classes/workshop/TKB0700_SceneStep5Chip.h"
#include "Classes/workshop/TKB0700_SceneStep6Baterai.h"
#include "Classes/workshop/TKB0700_SceneStep7Bermain.h"
#include "engine/base/WorkQueue.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "scenes/workshop/SceneFixture.h"
#include "skeleton/node/SkeletonAnimation.h"
#include "support/WorkQueueGate.h"

namespace {

using namespace scenetest;

using QueueGate = testsupport::WorkQueueGate;

class SceneChangeTest : public SceneTest {
protected:
    void TearDown() override {
        SceneFlow::setWaitAcrossFrames(false);
        ZeltoRes::releaseSceneSkeletons();
        SceneTest::TearDown();
    }
    // Starts the running scene's closing towards its next scene, as its Next button does.
    static void closeForNext() {
        auto* s = layer<ZeltoScene>();
        ASSERT_NE(s, nullptr);
        s->nextTarget = 1;
        s->playClosing();
    }
    // Sprites under `n` whose picture, made before texture id `madeBefore`, is not decoded yet.
    static int picturesMissing(eng::Node* n, uint64_t madeBefore) {
        int missing = 0;
        if (auto* sprite = dynamic_cast<eng::Sprite*>(n))
            if (sprite->getTexture() && sprite->getTexture()->getId() < madeBefore &&
                !sprite->getTexture()->isDecodeFinished())
                ++missing;
        for (eng::Node* c : n->getChildren())
            missing += picturesMissing(c, madeBefore);
        return missing;
    }
    static int sprites(eng::Node* n) {
        int count = dynamic_cast<eng::Sprite*>(n) ? 1 : 0;
        for (eng::Node* c : n->getChildren())
            count += sprites(c);
        return count;
    }
    static std::vector<std::string> cachedUnder(const std::string& folder) {
        std::vector<std::string> out;
        for (const std::string& p : eng::TextureCache::instance().paths())
            if (p.find(folder) != std::string::npos)
                out.push_back(p);
        return out;
    }
};

TEST_F(SceneChangeTest, TheNextSceneWaitsUnderTheCurtainForItsPicturesThenTheOldOnesGo) {
    SceneFlow::setWaitAcrossFrames(true);
    run(TKB0700_SceneStep5Chip::scene());
    seconds(3);
    ASSERT_EQ(runningClass(), "TKB0700_SceneStep5Chip");
    ASSERT_FALSE(cachedUnder("/TKB0700_SceneStep5Chip/").empty());
    ASSERT_TRUE(cachedUnder("/TKB0700_SceneStep6Baterai/").empty());

    {
        QueueGate gate;
        closeForNext();
        // The curtain closes, step 6 is built, and waits: its pictures cannot decode.
        ASSERT_TRUE(until([] { return SceneFlow::isWaitingForPictures(); }, 2));
        frames(120);
        EXPECT_EQ(runningClass(), "TKB0700_SceneStep5Chip");
        EXPECT_TRUE(SceneFlow::isWaitingForPictures());
        // The hidden old scene takes no touch or key meanwhile (its menu button would start a
        // second change).
        EXPECT_FALSE(eng::EventDispatcher::instance().isEnabled());
        EXPECT_FALSE(cachedUnder("/TKB0700_SceneStep6Baterai/").empty());
        EXPECT_GT(eng::TextureCache::instance().decodesRunning(), 0u);
    }
    // Decoded now: the next frame shows step 6 with every picture it was built with (the belt
    // starts riding batteries in that frame: their pictures are the scene's play, not its build).
    const uint64_t built = eng::Texture2D::nextId();
    frames(1);
    ASSERT_EQ(runningClass(), "TKB0700_SceneStep6Baterai");
    EXPECT_FALSE(SceneFlow::isWaitingForPictures());
    eng::Node* scene = eng::Director::getInstance()->getRunningScene();
    EXPECT_GT(sprites(scene), 10);
    EXPECT_EQ(picturesMissing(scene, built), 0);

    // Step 5's own pictures went with it; everything the cache still holds has another owner.
    EXPECT_EQ(cachedUnder("/TKB0700_SceneStep5Chip/"), std::vector<std::string>{});
    EXPECT_FALSE(cachedUnder("/TKB0700_SceneStep6Baterai/").empty());
    EXPECT_EQ(eng::TextureCache::instance().removeUnusedTextures(), 0u);
    // The shared curtain pictures stay: the opening curtain uses them.
    EXPECT_FALSE(cachedUnder("gfx/Curtain.png").empty());
    // Input comes back when the curtain has opened.
    seconds(0.5f);
    EXPECT_TRUE(eng::EventDispatcher::instance().isEnabled());
}

TEST_F(SceneChangeTest, SteppedFramesChangeOnTheFrameTheCurtainCloses) {
    // Stepped (the default): the new scene is built and its decodes waited for in one frame, so
    // the change keeps the curtain's time: 0.2 s, 0.25 s and 0.1 s of the title, 33 frames.
    run(TKB0700_SceneStep5Chip::scene());
    seconds(3);
    closeForNext();
    int n = 0;
    while (n < 120 && runningClass() != "TKB0700_SceneStep6Baterai") {
        frames(1);
        ++n;
    }
    EXPECT_EQ(n, 33);
    EXPECT_FALSE(SceneFlow::isWaitingForPictures());
    EXPECT_EQ(cachedUnder("/TKB0700_SceneStep5Chip/"), std::vector<std::string>{});
}

TEST_F(SceneChangeTest, TheRobotSkeletonIsReadWhileTheCurtainClosesAndGoesWithTheRobot) {
    for (int robot : {3, 11}) {
        SCOPED_TRACE(robot);
        CustomVar::ID_ROBOT = robot;
        const std::string name = "TKB0700_Robot" + std::to_string(robot + 1);
        run(TKB0700_SceneStep6Baterai::scene());
        seconds(2);
        logLines.clear();
        closeForNext();
        // Asked for as the closing starts, before step 7 exists.
        EXPECT_EQ(ZeltoRes::preparedSceneSkeletons(), std::vector<std::string>{"spine/" + name});
        ASSERT_TRUE(until([] { return runningClass() == "TKB0700_SceneStep7Bermain"; }, 2));
        auto* step7 = layer<TKB0700_SceneStep7Bermain>();
        ASSERT_NE(step7->robot, nullptr);
        EXPECT_NE(step7->robot->getSkeleton(), nullptr);
        EXPECT_EQ(countLines("ZELTO_INFO : ZeltoRes::createSkeletonByDataName : " + name), 0);
        EXPECT_FALSE(cachedUnder("spine/" + name + ".png").empty());

        // Back to step 6, which shows no robot skeleton: it and its picture go.
        seconds(1);
        closeForNext();
        ASSERT_TRUE(until([] { return runningClass() == "TKB0700_SceneStep6Baterai"; }, 2));
        frames(1);
        EXPECT_EQ(ZeltoRes::preparedSceneSkeletons(), std::vector<std::string>{});
        EXPECT_EQ(cachedUnder("spine/" + name + ".png"), std::vector<std::string>{});
        setScreen(kScreen16x9); // a fresh director for the next robot
    }
}

TEST_F(SceneChangeTest, TheGameWideResetDropsPreparedSkeletonsAndTheRealTimeWait) {
    SceneFlow::setWaitAcrossFrames(true);
    ZeltoRes::prepareSceneSkeletons({"TKB0700_Robot2"});
    ASSERT_EQ(ZeltoRes::preparedSceneSkeletons(), std::vector<std::string>{"spine/TKB0700_Robot2"});
    eng::Director::reset();
    GameState::reset();
    EXPECT_EQ(ZeltoRes::preparedSceneSkeletons(), std::vector<std::string>{});
    EXPECT_FALSE(SceneFlow::waitsAcrossFrames());
}

} // namespace
