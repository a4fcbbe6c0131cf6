// The life cycle the scenes share: the opening after 0.05 s or after the curtain, the frozen
// rules of the two buttons by kind of step, and the music when a step is left.
#include "ShellFixture.h"

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/gui/ZeltoGUI.h"
#include "Classes/scene/ZeltoScene.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/recording/RecordingAudioBackend.h"
#include "engine/scene/Scene.h"

namespace {

constexpr float kDt = 1.0f / 60;

// Counts how often the scene opens and closes. The opening still runs the base behaviour, while
// afterClosing only counts, so leaving never goes on to another scene and one probe can be left
// several times.
class ProbeScene : public ZeltoScene {
public:
    static ProbeScene* create() { return createWithPrefix<ProbeScene>("ProbeScene/"); }
    bool init() override { return initScene("scn_probe", true, true); }
    void playOpening() override {
        ++openings;
        ZeltoScene::playOpening();
    }
    void afterClosing() override { ++closings; }
    void useKind(Kind k) { setKind(k); }
    int openings = 0, closings = 0;
};

class SceneContract : public ShellTest {
protected:
    // The audio and GUI state is static and outlives a test, so it is cleared before the scene is
    // built. With shouldShowTransition false there is no curtain to wait for.
    void SetUp() override {
        ShellTest::SetUp();
        eng::AudioEngine::setBackend(std::make_unique<eng::RecordingAudioBackend>());
        ZeltoAudio::_musicId = -1;
        ZeltoAudio::_effectsId.clear();
        ZeltoGUI::resetState();
        ZeltoGUI::shouldShowTransition = false;
        scene = eng::Scene::create();
        layer = ProbeScene::create();
        layer->setTag(1);
        scene->addChild(layer);
        eng::Director::getInstance()->runWithScene(scene);
    }
    void TearDown() override {
        ZeltoGUI::resetState();
        ZeltoGUI::shouldShowTransition = false;
        eng::AudioEngine::end();
        ShellTest::TearDown();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) eng::Director::getInstance()->stepFrame(kDt);
    }
    eng::Scene* scene = nullptr;
    ProbeScene* layer = nullptr;
};

} // namespace

TEST_F(SceneContract, WithoutACurtainTheOpeningFollowsAfterAFewFrames) {
    frames(1); // the scene enters
    EXPECT_EQ(layer->openings, 0);
    frames(3); // 0.05 s is three frames
    EXPECT_EQ(layer->openings, 1);
    // Half a second more shows that the opening runs once and does not repeat.
    frames(30);
    EXPECT_EQ(layer->openings, 1);
}

TEST_F(SceneContract, TheButtonsObeyTheFrozenFlagByKindOfStep) {
    struct Case {
        bool late;     // steps 6 and 7
        bool menuTap;  // which button
        bool closes;   // whether a frozen scene leaves
    };
    // While frozen, an early step lets only the menu button through and a late step only the next
    // button.
    const Case cases[] = {{false, false, false}, {false, true, true}, {true, false, true}, {true, true, false}};
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.late ? "late step, " : "early step, ") + (c.menuTap ? "menu" : "next"));
        frames(4);
        layer->useKind(c.late ? ZeltoScene::Kind::WorkshopLate : ZeltoScene::Kind::Workshop);
        layer->frozen = true;
        // -1 means no exit was chosen. A button that is let through writes 0 for the menu or 1 for
        // next; a blocked one leaves -1.
        layer->nextTarget = -1;
        ZeltoGUI::_callback = nullptr;
        if (c.menuTap) layer->btnMenuCb(nullptr);
        else layer->btnNextCb(nullptr);
        EXPECT_EQ(layer->nextTarget, c.closes ? (c.menuTap ? 0 : 1) : -1);
        frames(60); // the curtain closes and the continuation runs
        EXPECT_EQ(layer->closings, c.closes ? 1 : 0);
        // All four rows use the same layer, so the count and the curtain flag are put back before
        // the next row.
        layer->closings = 0;
        ZeltoGUI::shouldShowTransition = false;
    }
}

TEST_F(SceneContract, LeavingThroughNextKeepsTheMusicAndThroughTheMenuStopsIt) {
    frames(4);
    layer->useKind(ZeltoScene::Kind::Workshop);
    ZeltoAudio::_musicId = 42; // a theme is playing
    // Without this precondition the final check, that the menu stops the music, could pass with
    // nothing playing.
    ASSERT_TRUE(ZeltoAudio::isBackgroundMusicPlaying());
    layer->frozen = false;
    layer->btnNextCb(nullptr);
    EXPECT_TRUE(ZeltoAudio::isBackgroundMusicPlaying());
    frames(60);
    layer->frozen = false;
    // The music state is checked before another frame runs, so the callback itself must stop the
    // theme, not the curtain's continuation.
    layer->btnMenuCb(nullptr);
    EXPECT_FALSE(ZeltoAudio::isBackgroundMusicPlaying());
}
