/*
 * Checks the ways out of the exit dialog and of its variant with a promotion: staying, opening the
 * review page, opening the promoted app, and leaving for the farewell scene. Each test opens a
 * dialog, lets the half-second opening pass, acts on a button or the back key, and compares
 * events, host calls, sounds and the running scene. Leaving also has to stop the music and detach
 * the dialog from its manager, since the dialog goes away with the old scene.
 */
#include "Classes/shell/KidsCategory.h"
#include "Classes/dialogs/TKB0700_DialogExit.h"
#include "Classes/dialogs/TKB0700_DialogExitAds.h"
#include "Classes/frames/TKB0700_SceneBye.h"
#include "DialogFixture.h"

using namespace dialogtest;

namespace {

class ExitTest : public DialogTest {
protected:
    // Uses EXPECT because a gtest ASSERT cannot be used in a function that returns a value. The
    // tests therefore check for null themselves.
    TKB0700_DialogExit* openExit() {
        auto* d = open<TKB0700_DialogExit>(DLG_EXIT);
        EXPECT_NE(d, nullptr);
        return d;
    }
    void settle() {
        // Just past the opening: the dialog is still frozen at 0.45 s and free at 0.55 s. The
        // reads that follow drop what the opening recorded.
        seconds(0.55f);
        records();
        events();
        zelto::host::HostCallLog::clear();
    }
    void startMusic() {
        ZeltoAudio::playBackgroundMusic("sfx/uix/ux_music_theme", true);
        // Without this check, a later comparison with -1 could pass although no music had ever
        // started.
        ASSERT_NE(ZeltoAudio::_musicId, -1);
    }
};

} // namespace

TEST_F(ExitTest, BackKeyStaysAndComesBack) {
    auto* d = openExit();
    ASSERT_NE(d, nullptr);
    // This also takes the opening event out of the list, so the check after closing sees only what
    // staying would log.
    EXPECT_NE(findEvent(events(), "v4_dialog_exit"), nullptr);
    seconds(0.45f);
    backKey();  // still opening
    EXPECT_FALSE(d->isClosing());
    seconds(0.1f);
    // Drops the sounds of the opening, so the last one played below belongs to the back key.
    records();
    backKey();
    EXPECT_TRUE(d->isClosing());
    EXPECT_FALSE(d->leaving);
    EXPECT_EQ(played().back(), "sfx/touch");
    seconds(0.2f);
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);
    EXPECT_TRUE(eventNames(events()).empty());
    // The menu would open it again with the next back key.
    auto* again = openExit();
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_EXIT);
}

TEST_F(ExitTest, OpeningBringsEverythingInAfterHalfASecond) {
    auto* d = openExit();
    ASSERT_NE(d, nullptr);
    // The button starts invisible and enlarged. The opening must end at opacity 255 and scale 1.
    EXPECT_EQ(d->btnExit->getOpacity(), 0);
    EXPECT_FLOAT_EQ(d->btnExit->getScale(), 1.3f);
    seconds(0.45f);
    EXPECT_TRUE(d->frozen);
    // The button can be found already, but a tap during the freeze must not reach the host.
    tapButton(d->btnReview);
    EXPECT_TRUE(hostCalls("showRate").empty());
    seconds(0.1f);
    EXPECT_FALSE(d->frozen);
    for (eng::Node* n : {static_cast<eng::Node*>(d->panel), static_cast<eng::Node*>(d->btnReview),
                         static_cast<eng::Node*>(d->btnExit), static_cast<eng::Node*>(d->btnClose)}) {
        EXPECT_EQ(n->getOpacity(), 255);
        EXPECT_FLOAT_EQ(n->getScale(), 1.0f);
    }
    // The title is checked 0.75 s after opening, later than the buttons.
    seconds(0.2f);
    EXPECT_NEAR(d->title->getPositionY(), 427, 0.01);
    EXPECT_EQ(d->title->getOpacity(), 255);
}

TEST_F(ExitTest, ReviewButtonWorksEveryTimeAndKeepsTheDialog) {
    KidsCategory::setEnabled(false); // the plain game: every way out goes at once
    auto* d = openExit();
    ASSERT_NE(d, nullptr);
    settle();
    // Two rounds show that the button is not used up by its first tap. Each round reads its
    // records, so the second one starts empty.
    for (int i = 0; i < 2; ++i) {
        tapButton(d->btnReview);
        auto evs = events();
        ASSERT_EQ(eventNames(evs), std::vector<std::string>{"v4_open_review"});
        EXPECT_EQ(evs[0].params[0].first, "action_trigger");
        EXPECT_EQ(std::get<std::string>(evs[0].params[0].second), "dialog_exit");
        EXPECT_EQ(hostCalls("showRate").size(), 1u);
        EXPECT_EQ(played(), std::vector<std::string>{"sfx/touch"});
        frames();
    }
    EXPECT_FALSE(d->isClosing());
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_EXIT);
}

// Most results are checked before any frame runs, because they must hold as soon as the button is
// tapped. Only the change of scene needs time.
TEST_F(ExitTest, LeavingStopsTheMusicAndFadesToTheFarewell) {
    startMusic();
    auto* d = openExit();
    ASSERT_NE(d, nullptr);
    settle();
    tapButton(d->btnExit);
    // The farewell scene is built at once and logs its screen after the exit event.
    auto evs = events();
    ASSERT_EQ(eventNames(evs), (std::vector<std::string>{"v4_exit_app", "v4_scn_bye"}));
    EXPECT_EQ(std::get<std::string>(evs[0].params[0].second), "dialog_exit");
    EXPECT_EQ(ZeltoAudio::_musicId, -1);  // at once
    EXPECT_TRUE(d->leaving);
    EXPECT_TRUE(d->frozen);
    // The manager no longer points at a dialog that goes with the old scene.
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);
    EXPECT_EQ(ZeltoGUI::_currDialog, nullptr);
    // Nothing more answers on the old scene.
    tapButton(d->btnReview);
    EXPECT_TRUE(events().empty());
    frames(16);  // 0.25 s cross-fade, then a frame
    eng::Scene* running = eng::Director::getInstance()->getRunningScene();
    ASSERT_NE(running, nullptr);
    EXPECT_NE(running, scene);
    // The new scene keeps its main layer under tag 1, so its class tells which scene is running.
    EXPECT_NE(dynamic_cast<TKB0700_SceneBye*>(running->getChildByTag(1)), nullptr);
}

TEST_F(ExitTest, CloseButtonResumesTheMusic) {
    startMusic();
    auto* d = openExit();
    ASSERT_NE(d, nullptr);
    settle();
    tapButton(d->btnClose);
    seconds(0.2f);
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);
    // The music was started before the dialog opened, and an id other than -1 means that it plays
    // again after the close.
    EXPECT_NE(ZeltoAudio::_musicId, -1);
    EXPECT_EQ(eng::Director::getInstance()->getRunningScene(), scene);
}

TEST_F(ExitTest, PromotionVariantOpensTheAppOrLeaves) {
    KidsCategory::setEnabled(false); // the plain game: every way out goes at once
    auto* d = open<TKB0700_DialogExitAds>(DLG_EXIT_ADS);
    ASSERT_NE(d, nullptr);
    // The ending follows the language, which SetUp() sets to English.
    EXPECT_EQ(d->placement, "exit_ads_en");
    EXPECT_NE(findEvent(events(), "v4_dialog_exit_ads"), nullptr);
    bool impression = false;
    // Looks through the addresses gathered since SetUp(), as the view is reported while the dialog
    // opens.
    for (auto& u : httpUrls) impression |= u.find("/cross/v2/ads_view/") != std::string::npos;
    EXPECT_TRUE(impression);
    settle();

    tapButton(d->btnOpen);
    auto evs = events();
    ASSERT_EQ(eventNames(evs), std::vector<std::string>{"v4_clicked_exit_ad"});
    EXPECT_EQ(std::get<std::string>(evs[0].params[0].second), "dialog_exit_ads");
    bool opened = false;
    // Takes the log directly, since the address in the arguments matters here. The empty check
    // must come before args[0] is read.
    for (auto& r : zelto::host::HostCallLog::take())
        opened |= r.method == "openURL" && !r.args.empty() &&
                  std::get<std::string>(r.args[0]).find("/cross/v2/ads_click/") != std::string::npos;
    EXPECT_TRUE(opened);
    // Opening the app leaves the dialog usable, and the next step relies on this to press No.
    EXPECT_FALSE(d->isClosing());

    tapButton(d->btnNo);
    EXPECT_EQ(eventNames(events()), (std::vector<std::string>{"v4_exit_app", "v4_scn_bye"}));
    frames(16);
    eng::Scene* running = eng::Director::getInstance()->getRunningScene();
    ASSERT_NE(running, nullptr);
    EXPECT_NE(dynamic_cast<TKB0700_SceneBye*>(running->getChildByTag(1)), nullptr);
}
