// Background and foreground over a running scene: only what was playing is paused and later
// resumed, so the game music that an open dialog paused stays paused under the dialog's own
// music when the app returns, and comes back when the dialog closes.
#include "Classes/dialogs/ZeltoDialog.h"
#include "Classes/host/CreativeWrapperListener.h"
#include "Classes/app/GameApp.h"
#include "scenes/gui/GuiFixture.h"

namespace guitest {
namespace {

using State = eng::AudioEngine::State;

class PlainDialog : public ZeltoDialog {
public:
    static PlainDialog* create() {
        auto* d = new PlainDialog();
        d->initDialog("");
        d->autorelease();
        return d;
    }
};

class Background : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ZeltoGUI::setDialogFactory([](DIALOG_ID) -> eng::Node* { return PlainDialog::create(); });
        ZeltoAudio::setMusicEnabled(true);
        ZeltoAudio::setEffectEnabled(true);
    }
    void TearDown() override {
        ZeltoAudio::resumeFromBackground();  // no pause carries over into the next test
        GuiTest::TearDown();
    }
    static State state(int id) { return eng::AudioEngine::getState(id); }

    GameApp app;
};

TEST_F(Background, ForegroundResumesOnlyWhatWasPlaying) {
    // How the app goes away and comes back: its own handling (which runs the host listener
    // first), or the host's reports alone, or both as on a device.
    struct Route {
        const char* what;
        std::function<void(GameApp&)> away, back;
    };
    const Route routes[] = {
        {"application", [](GameApp& a) { a.applicationDidEnterBackground(); },
         [](GameApp& a) { a.applicationWillEnterForeground(); }},
        {"host reports", [](GameApp&) { CreativeWrapperListener::onAppPaused(); },
         [](GameApp&) { CreativeWrapperListener::onAppResumed(); }},
        {"host and application",
         [](GameApp& a) {
             CreativeWrapperListener::onAppPaused();
             a.applicationDidEnterBackground();
         },
         [](GameApp& a) {
             CreativeWrapperListener::onAppResumed();
             a.applicationWillEnterForeground();
         }},
    };
    for (const auto& r : routes) {
        SCOPED_TRACE(r.what);
        scenes::resetGameState();
        ZeltoGUI::setDialogFactory([](DIALOG_ID) -> eng::Node* { return PlainDialog::create(); });
        ZeltoAudio::playGameTheme();
        const int music = ZeltoAudio::_musicId;
        ZeltoGUI::showDialog(main, DLG_RATING, true, false);
        seconds(0.3f);
        const int held = ZeltoAudio::playEffectLoop("sfx/run");  // paused by the game itself
        ZeltoAudio::pause(held);
        const int panel = ZeltoGUI::sThemeDialog;
        ASSERT_NE(panel, -1);
        ASSERT_EQ(state(music), State::PAUSED) << "the dialog pauses the game music";
        ASSERT_EQ(state(panel), State::PLAYING);

        r.away(app);
        EXPECT_FALSE(eng::Director::getInstance()->isAnimating());
        EXPECT_EQ(state(panel), State::PAUSED);
        EXPECT_EQ(state(music), State::PAUSED);
        EXPECT_EQ(state(held), State::PAUSED);

        r.back(app);
        EXPECT_TRUE(eng::Director::getInstance()->isAnimating());
        EXPECT_EQ(state(panel), State::PLAYING) << "the dialog's music comes back";
        EXPECT_EQ(state(music), State::PAUSED) << "the game music stays paused under the dialog";
        EXPECT_EQ(state(held), State::PAUSED) << "an effect the game paused stays paused";

        eng::Node* d = ZeltoGUI::_currDialog.get();
        ASSERT_TRUE(d);
        ZeltoGUI::closeDialog(d);
        seconds(0.3f);
        EXPECT_EQ(state(music), State::PLAYING) << "closing the dialog resumes the game music";
        EXPECT_EQ(state(panel), State::ERROR);
        ZeltoAudio::stopAllEffects();
        ZeltoAudio::stopBackgroundMusic();
    }
}

TEST_F(Background, WithoutADialogEverythingPlayingComesBackAsTheSwitchesAllow) {
    struct Case {
        bool musicOnReturn, effectsOnReturn;
    };
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(testing::Message() << "music " << c.musicOnReturn << " effects " << c.effectsOnReturn);
        ZeltoAudio::setMusicEnabled(true);
        ZeltoAudio::setEffectEnabled(true);
        ZeltoAudio::playGameTheme();
        const int music = ZeltoAudio::_musicId;
        const int effect = ZeltoAudio::playEffectLoop("sfx/run");
        app.applicationDidEnterBackground();
        EXPECT_EQ(state(music), State::PAUSED);
        EXPECT_EQ(state(effect), State::PAUSED);
        ZeltoAudio::setMusicEnabled(c.musicOnReturn);
        ZeltoAudio::setEffectEnabled(c.effectsOnReturn);
        app.applicationWillEnterForeground();
        EXPECT_EQ(state(music), c.musicOnReturn ? State::PLAYING : State::PAUSED);
        EXPECT_EQ(state(effect), c.effectsOnReturn ? State::PLAYING : State::PAUSED);
        // A second foreground report resumes nothing more.
        ZeltoAudio::pause(music);
        CreativeWrapperListener::onAppResumed();
        EXPECT_EQ(state(music), State::PAUSED);
        ZeltoAudio::stopAllEffects();
        ZeltoAudio::stopBackgroundMusic();
    }
}

} // namespace
} // namespace guitest
