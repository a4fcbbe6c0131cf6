// The mini result and the star result dialogs over a running scene.
#include "Classes/dialogs/TKB0700_DialogMiniResult.h"
#include "Classes/dialogs/TKB0700_DialogResultBintang.h"
#include "Classes/host/ZeltoAnalytics.h"
#include "Classes/persistence/ZeltoDB.h"
#include "engine/scene/Label.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/Sprite.h"
#include "scenes/gui/GuiFixture.h"
#include "skeleton/core/Animation.h"
#include "skeleton/core/TrackEntry.h"
#include "skeleton/node/SkeletonAnimation.h"

namespace guitest {
namespace {

// ---- mini result ----

class MiniResult : public GuiTest {
protected:
    TKB0700_DialogMiniResult* open() {
        ZeltoGUI::showDialog(main, DLG_MINI_RESULT, true, false);
        return dynamic_cast<TKB0700_DialogMiniResult*>(ZeltoGUI::_currDialog.get());
    }
};

TEST_F(MiniResult, PraisesAndClosesItselfWhileTheMusicPlaysOn) {
    ZeltoAudio::playGameTheme();
    const int music = ZeltoAudio::_musicId;
    // A sound started before the dialog, whose id lets the stop records below show that the dialog
    // leaves foreign effects alone.
    const int effect = ZeltoAudio::playEffect("sfx/lose");
    takeAudio();
    int continued = 0;
    // Starts as the wrong value, so the later check for DLG_NONE can pass only if the continuation
    // ran after the manager had let go of the dialog.
    DIALOG_ID seen = DLG_MINI_RESULT;
    ZeltoGUI::_callback = [&] {
        ++continued;
        seen = ZeltoGUI::CURR_DIALOG;
    };
    TKB0700_DialogMiniResult* d = open();
    ASSERT_TRUE(d);
    // The dialog removes itself during the test, and its parent is read afterwards.
    eng::RefPtr<eng::Node> keep(d);
    EXPECT_TRUE(d->frozen);
    EXPECT_TRUE(wasPlayed("sfx/starhit3.ogg"));
    EXPECT_TRUE(ops("pause").empty());
    for (auto& r : ops("stop"))
        EXPECT_NE(r.id, effect) << "other effects keep playing";
    bool openStopped = false;
    for (auto& r : ops("stop"))
        openStopped |= r.id == ZeltoGUI::sDialog;
    EXPECT_TRUE(openStopped) << "the dialog silences the opening sound";

    const auto& praise = TKB0700_DialogMiniResult::praiseFor(d->praiseIndex);
    // Adding 4 skips the leading "sfx/", so "sfx/ux_result3" becomes
    // "sfx/voices_en/ux_result3.ogg".
    const std::string voice = std::string("sfx/voices_en/") + (praise.narration + 4) + ".ogg";
    // 8 frames without the voice; the 9th, at 0.15 s, must start it.
    seconds(0.15f - 1.0f / 60);
    EXPECT_FALSE(wasPlayed(voice));
    seconds(1.0f / 60);
    EXPECT_TRUE(wasPlayed(voice)) << voice;

    tap(eng::Vec2(600, 400));
    EXPECT_EQ(main->touches, 0);

    // 89 frames, one short of the 1.5 s between the voice and the close.
    seconds(1.5f - 1.0f / 60);
    EXPECT_TRUE(d->getParent());
    EXPECT_FALSE(d->isClosing());
    takeAudio();
    seconds(1.0f / 60);
    EXPECT_TRUE(d->isClosing()) << "1.65 s after opening";
    EXPECT_TRUE(wasPlayed("sfx/uix/ui_dialog_close.ogg"));
    // sDialog now holds the id of the closing sound, no longer that of the opening sound checked
    // above.
    bool closeStopped = false;
    for (auto& r : ops("stop"))
        closeStopped |= r.id == ZeltoGUI::sDialog;
    EXPECT_TRUE(closeStopped) << "the closing sound is stopped at once";
    // The close resumes the music even though the opening recorded no pause, so the resume has to
    // be harmless for music that is already playing.
    bool musicResumed = false;
    for (auto& r : ops("resume"))
        musicResumed |= r.id == music;
    EXPECT_TRUE(musicResumed);

    // The closing takes 9 frames, which brings the whole timeline to 1.65 + 0.15 = 1.8 s, the
    // figure the silent and artless runs below rely on.
    seconds(0.15f);
    EXPECT_FALSE(d->getParent());
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(seen, DLG_NONE);
    seconds(1.0f);
    EXPECT_EQ(continued, 1);
}

struct PraiseCase {
    int language;
    int index;
    const char* animation;
    const char* narration;
};

class MiniResultPraise : public MiniResult, public ::testing::WithParamInterface<PraiseCase> {};

TEST_P(MiniResultPraise, AnimationAndVoiceComeFromTheTable) {
    const PraiseCase c = GetParam();
    GlobalVar::setLanguage(c.language);
    // Draw until the wanted index comes up (the shared engine is seeded, so this is repeatable).
    for (int attempt = 0; attempt < 50; ++attempt) {
        // Each new dialog draws its own praise index, so a dialog with the wrong one is thrown
        // away and another opened.
        TKB0700_DialogMiniResult* d = open();
        ASSERT_TRUE(d);
        if (d->praiseIndex == c.index) {
            ASSERT_TRUE(d->diza);
            EXPECT_EQ(d->diza->getTag(), c.index);
            ASSERT_TRUE(d->diza->getCurrent(0));
            EXPECT_EQ(d->diza->getCurrent(0)->getAnimation()->getName(), c.animation);
            EXPECT_EQ(std::string(TKB0700_DialogMiniResult::praiseFor(c.index).narration), c.narration);
            return;
        }
        // The manager's state is cleared before the unwanted dialog is detached, so its
        // continuation and closing steps play no part in the next attempt.
        ZeltoGUI::resetState();
        d->removeFromParent();
    }
    FAIL() << "index " << c.index << " never drawn";
}

// The same index gives the same narration in both languages but not the same animation: index 1 is
// Result3_Bagus in one and EN_Result4_Hebat in the other, both with sfx/ux_result3. Deriving one
// column from the other would break the English rows.
INSTANTIATE_TEST_SUITE_P(Table, MiniResultPraise,
                         ::testing::Values(PraiseCase{LANG_IN, 1, "Result3_Bagus", "sfx/ux_result3"},
                                           PraiseCase{LANG_IN, 2, "Result4_Hebat", "sfx/ux_result4"},
                                           PraiseCase{LANG_IN, 3, "Result2_Pintar", "sfx/ux_result2"},
                                           PraiseCase{LANG_IN, 4, "Result1_LuarBiasa", "sfx/ux_result1"},
                                           PraiseCase{LANG_EN, 1, "EN_Result4_Hebat", "sfx/ux_result3"},
                                           PraiseCase{LANG_EN, 2, "EN_Result2_Pintar", "sfx/ux_result4"},
                                           PraiseCase{LANG_EN, 3, "EN_Result3_Bagus", "sfx/ux_result2"},
                                           PraiseCase{LANG_EN, 4, "EN_Result1_LuarBiasa", "sfx/ux_result1"}));

TEST_F(MiniResult, WithEffectsOffTheSameTimelineRunsSilently) {
    ZeltoAudio::setEffectEnabled(false);
    int continued = 0;
    ZeltoGUI::_callback = [&] { ++continued; };
    TKB0700_DialogMiniResult* d = open();
    ASSERT_TRUE(d);
    // 107 frames; the continuation is due on the 108th, just as with sound.
    seconds(1.8f - 1.0f / 60);
    EXPECT_EQ(continued, 0);
    seconds(1.0f / 60);
    EXPECT_EQ(continued, 1);
    EXPECT_TRUE(played().empty());
}

TEST_F(MiniResult, MissingArtworkDoesNotStopTheTimeline) {
    // Set before the dialog opens, so its pictures and skeletons cannot be found; the close and
    // the continuation must not depend on them.
    eng::FileUtils::getInstance()->setSearchPaths({"/nonexistent-zelto-folder/"});
    int continued = 0;
    ZeltoGUI::_callback = [&] { ++continued; };
    ASSERT_TRUE(open());
    seconds(1.8f);
    EXPECT_EQ(continued, 1);
}

// ---- star result ----

class StarResult : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        next = eng::Scene::create();
        next->retain();
        // The hook is static but captures this fixture, so it has to be cleared before the fixture
        // dies. Each call adds an entry, which lets choices show both the answer and how often it
        // was asked for.
        TKB0700_DialogResultBintang::sceneAfter = [this](bool replay) {
            choices.push_back(replay);
            return next;
        };
    }
    void TearDown() override {
        TKB0700_DialogResultBintang::sceneAfter = nullptr;
        GuiTest::TearDown();
        // Released last, since the scene may be the running one while the base class tears down.
        next->release();
    }
    TKB0700_DialogResultBintang* open(int stars) {
        // Both values must be in place before showDialog(), because the dialog reads them while it
        // opens. The 7 comes back as the level parameter.
        GlobalVar::resultsStar = stars;
        GlobalVar::resultsType = 7;
        ZeltoGUI::showDialog(main, DLG_RESULT_BINTANG, true, false);
        return dynamic_cast<TKB0700_DialogResultBintang*>(ZeltoGUI::_currDialog.get());
    }
    eng::Scene* next = nullptr;
    std::vector<bool> choices;
};

class StarResultCounts : public StarResult, public ::testing::WithParamInterface<int> {};

TEST_P(StarResultCounts, StarsFlyIntoTheCounterAndIntoTheStore) {
    const int n = GetParam();
    ZeltoDB::setUserXP(5);
    TKB0700_DialogResultBintang* d = open(n);
    ASSERT_TRUE(d);
    eng::RefPtr<eng::Node> keep(d);
    // The store is raised at opening, while the counter shows the old value until the stars land.
    // With n = 3 the store holds 8 and the label still says 5.
    EXPECT_EQ(ZeltoDB::getUserXP(), 5 + n);
    EXPECT_EQ(d->counterValue(), 5);
    EXPECT_EQ(d->starLabel->getString(), "5");
    ASSERT_EQ(d->starSprites.size(), static_cast<size_t>(n));
    const auto layout = TKB0700_DialogResultBintang::starLayout(n, GlobalVar::relativeSize.x);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(d->starSprites[i]->getPosition(), layout[i]);

    // The parameters ride on the next event.
    ZeltoAnalytics::logEvent("probe");
    auto records = analytics();
    ASSERT_FALSE(records.empty());
    const auto& params = records.back().params;
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(params[0].first, "xp_new");
    EXPECT_EQ(std::get<int>(params[0].second), n);
    EXPECT_EQ(params[1].first, "xp_count");
    // The count from before this result, not the new total of 5 + n.
    EXPECT_EQ(std::get<int>(params[1].second), 5);
    EXPECT_EQ(params[2].first, "level");
    EXPECT_EQ(std::get<int>(params[2].second), 7);

    EXPECT_TRUE(wasPlayed(n == 0 ? "sfx/lose.ogg" : "sfx/uix/ux_result" + std::to_string(n) + ".ogg"));
    EXPECT_TRUE(d->frozen);

    // 1.5 s for each star and 1.5 s more: 90 frames without stars, 360 with three.
    const float opening = 1.5f * n + 1.5f;
    seconds(opening - 1.0f / 60);
    EXPECT_TRUE(d->frozen);
    // Rounds to 2 frames, one past the end of the opening.
    seconds(1.0f / 60 + 0.02f);
    EXPECT_FALSE(d->frozen) << "the buttons take taps once the opening is over";
    EXPECT_EQ(CustomVar::idBackgroundMusic, 2);
    EXPECT_TRUE(wasPlayed("sfx/uix/ux_music_gameplay2.ogg"));

    // Every star has landed by now or lands shortly after.
    seconds(1.0f);
    EXPECT_EQ(d->counterValue(), 5 + n);
    EXPECT_EQ(d->starLabel->getString(), std::to_string(5 + n));
    const char* hits[3] = {"sfx/starhit1.ogg", "sfx/starhit3.ogg", "sfx/starhit5.ogg"};
    // One hit sound for each star, in order: with two stars the first two play and starhit5 must
    // stay out.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(wasPlayed(hits[i]), i < n) << i;
    EXPECT_EQ(wasPlayed("sfx/cring.ogg"), n > 0);
    if (n > 0) {
        EXPECT_GT(d->character->getTag(), 0);
        EXPECT_TRUE(d->getChildByName("TEXT_RESULT"));
    } else {
        EXPECT_EQ(d->character->getTag(), 0);
        EXPECT_TRUE(wasPlayed("sfx/ux_result0_1.ogg"));
    }
}

INSTANTIATE_TEST_SUITE_P(Stars, StarResultCounts, ::testing::Values(0, 1, 2, 3));

TEST_F(StarResult, ButtonsAreIgnoredUntilTheOpeningEnds) {
    TKB0700_DialogResultBintang* d = open(1);
    ASSERT_TRUE(d && d->buttonHome);
    seconds(1.0f);
    d->buttonHome->activate();
    // Runs to 3.5 s, past the 3.0 s opening of one star, to show that the early press was dropped
    // and not kept for later.
    seconds(2.5f);
    EXPECT_TRUE(choices.empty());
    EXPECT_FALSE(ZeltoGUI::shouldShowTransition);
}

TEST_F(StarResult, HomeClosesTheCurtainAndLeadsOn) {
    TKB0700_DialogResultBintang* d = open(2);
    ASSERT_TRUE(d);
    seconds(1.5f * 2 + 1.5f + 0.5f);
    ASSERT_FALSE(d->frozen);
    const int music = ZeltoAudio::_musicId;
    takeAudio();
    tapNode(d->buttonHome);
    EXPECT_TRUE(d->frozen);
    EXPECT_FALSE(d->replay);
    EXPECT_TRUE(wasPlayed("sfx/touch.ogg"));
    EXPECT_TRUE(wasPlayed("sfx/run.ogg"));
    EXPECT_TRUE(ZeltoGUI::shouldShowTransition);
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);
    EXPECT_EQ(ZeltoGUI::_currDialog, nullptr);
    EXPECT_EQ(ZeltoAudio::_musicId, music) << "home keeps the music";
    // The next scene is asked for within 33 frames of the tap, exactly once, and becomes the
    // running scene a frame later.
    seconds(0.55f);
    ASSERT_EQ(choices, std::vector<bool>{false});
    seconds(1.0f / 60);
    EXPECT_EQ(eng::Director::getInstance()->getRunningScene(), next);
}

TEST_F(StarResult, TheBackKeyIsTheReplayButton) {
    TKB0700_DialogResultBintang* d = open(3);
    ASSERT_TRUE(d);
    seconds(1.5f * 3 + 1.5f + 0.5f);
    // The key goes through the same choice as the replay button, so the hook receives true where
    // home gave false.
    backKey();
    EXPECT_TRUE(d->replay);
    EXPECT_EQ(ZeltoAudio::_musicId, -1) << "replay stops the music";
    seconds(0.6f);
    EXPECT_EQ(choices, std::vector<bool>{true});
}

TEST_F(StarResult, AStarCountOutOfRangeIsHeldToThree) {
    ZeltoDB::setUserXP(0);
    TKB0700_DialogResultBintang* d = open(7);
    ASSERT_TRUE(d);
    // The count is cut to 3 before it is used, so the store gains 3 and not 7.
    EXPECT_EQ(d->stars, 3);
    EXPECT_EQ(d->starSprites.size(), 3u);
    EXPECT_EQ(ZeltoDB::getUserXP(), 3);
}

} // namespace
} // namespace guitest
