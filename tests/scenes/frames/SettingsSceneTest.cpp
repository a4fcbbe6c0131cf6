// The settings scene, headless on the generated content with the desktop host: texts and layout
// in both languages, the language switch through the curtain, the stored music switch, feedback
// through the rating dialog, merchandise with and without a connection, close, back key, frozen.
#include <variant>

#include "Classes/dialogs/ZeltoDialog.h"
#include "Classes/frames/TKB0700_SceneSettings.h"
#include "Classes/host/backend/HostBackend.h"
#include "Classes/host/backend/HostCallLog.h"
#include "engine/audio/AudioEngine.h"
#include "engine/events/KeyCode.h"
#include "engine/platform/Application.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/MenuToggle.h"
#include "engine/scene/Sprite.h"
#include "host/desktop/DesktopHost.h"
#include "scenes/workshop/SceneFixture.h"

using namespace scenetest;
using eng::Vec2;

namespace {

// Each test opens the settings scene through open(), acts on it with taps or the back key, and
// reads the outcome from the scene's own members, the global state and the desktop host's
// analytics log. The host is installed anew for each test, so its connection state and log never
// carry over.
class SettingsTest : public SceneTest {
protected:
    // The base set-up runs first and the host goes in after it. Ownership passes to setHostBackend
    // through the unique_ptr, so the fixture keeps a plain pointer for steering the host and must
    // not delete it.
    void SetUp() override {
        SceneTest::SetUp();
        zelto::desktop::DesktopHostSettings hs;
        hs.packageName = "com.example.robots";
        hs.version = "4.2.1";
        host = new zelto::desktop::DesktopHost(hs);
        zelto::host::setHostBackend(std::unique_ptr<zelto::host::HostBackend>(host));
        // The same version as the host was given, so the label must read v4.2.1 whichever of the
        // two the scene asks.
        eng::Application::setVersion("4.2.1");
    }
    // Reverse order of SetUp: the base tears down while the host is still installed, and only then
    // is the host taken out.
    void TearDown() override {
        SceneTest::TearDown();
        zelto::host::setHostBackend(nullptr);
    }

    // The language is set before the scene is built, because the scene picks its texts and
    // language picture from it. The analytics and the started sounds of the opening are read and
    // dropped, so what a test reads afterwards comes from its own actions. The result is null when
    // another scene is running.
    TKB0700_SceneSettings* open(int language = LANG_EN) {
        GlobalVar::setLanguage(language);
        GlobalVar::getLanguage();
        run(TKB0700_SceneSettings::scene());
        seconds(0.1f);
        host->takeAnalytics();
        started();
        return settings();
    }
    static TKB0700_SceneSettings* settings() { return layer<TKB0700_SceneSettings>(); }
    // Leaving goes through the curtain (about 0.6 s); the new scene opens its own.
    void afterCurtain() { seconds(1.2f); }
    // A full key stroke, press then release.
    static void backKey() {
        eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, true);
        eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, false);
    }
    // Gives an empty string when the normal image is not a sprite, so a comparison fails with a
    // readable message instead of crashing.
    static std::string imageOf(eng::MenuButton* b) {
        auto* s = dynamic_cast<eng::Sprite*>(b->getNormalImage());
        return s ? s->getFileName() : "";
    }
    // Taking the analytics empties the host's log, so events with other names are lost too, and a
    // second call sees only what was sent since the first. Ask once per action and keep the
    // result.
    std::vector<zelto::desktop::AnalyticsRecord> eventsNamed(const std::string& name) {
        std::vector<zelto::desktop::AnalyticsRecord> out;
        for (auto& r : host->takeAnalytics())
            if (r.event == name) out.push_back(r);
        return out;
    }
    // Keeps the order and any repeated key, which a map would lose: the language event carries
    // action_trigger twice. A value has to be a string or an int; std::get throws on anything
    // else.
    static std::vector<std::string> params(const zelto::desktop::AnalyticsRecord& r) {
        std::vector<std::string> out;
        for (auto& [k, v] : r.params)
            out.push_back(k + "=" + (std::holds_alternative<std::string>(v) ? std::get<std::string>(v)
                                                                           : std::to_string(std::get<int>(v))));
        return out;
    }

    // Not owned; the installed backend owns it. Usable from the end of SetUp until TearDown
    // removes the backend.
    zelto::desktop::DesktopHost* host = nullptr;
};

TEST_F(SettingsTest, TextsAndLayoutFollowTheLanguageAndTheScreen) {
    struct Case {
        int language;
        eng::Size screen;
        const char* title;
        const char* feedback;
        const char* merch;
        const char* languageImage;
    };
    // Each language is paired with one screen shape, so two passes cover both languages and both
    // shapes, though not all four combinations.
    const Case cases[] = {
        {LANG_IN, kScreen16x9, "Terima kasih telah menggunakan Lorvik Botanza", "Kirim Feedback",
         "Temukan merchandise terbaik di sini", "ButtonID.png"},
        {LANG_EN, kScreen4x3, "Thank you for playing Lorvik Botanza", "Give a Feedback",
         "Find out the best merchandise here", "ButtonEN.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        setScreen(c.screen);
        TKB0700_SceneSettings* s = open(c.language);
        ASSERT_NE(s, nullptr);
        // Read after open(), since the offset belongs to the screen just set. Most of the expected
        // positions below are this offset plus a fixed design point.
        const float rx = GlobalVar::relativeSize.x, ry = GlobalVar::relativeSize.y;
        const auto& t = TKB0700_SceneSettings::textsFor(c.language);
        EXPECT_EQ(s->labelTitle->getString(), c.title);
        // Compared with the scene's own table, so this proves that the right entry is shown, not
        // its wording; the title, feedback and merchandise texts are checked against literals.
        EXPECT_EQ(s->labelMessage->getString(), t.message);
        EXPECT_EQ(s->labelFeedback->getString(), c.feedback);
        EXPECT_EQ(s->labelMerch->getString(), c.merch);
        for (eng::Label* l : {s->labelTitle, s->labelMessage, s->labelMusik, s->labelBahasa, s->labelMerch})
            EXPECT_EQ(l->getOverflow(), eng::Label::Overflow::SHRINK) << l->getName();
        EXPECT_TRUE(imageOf(s->btnBahasa).ends_with(c.languageImage)) << imageOf(s->btnBahasa);

        EXPECT_EQ(s->labelTitle->getPosition(), Vec2(rx + 512, ry + 683));
        EXPECT_EQ(s->labelMessage->getPosition(), Vec2(rx + 520, ry + 572));
        EXPECT_EQ(s->btnBahasa->getPosition(), Vec2(rx + 505, ry + 236));
        EXPECT_EQ(s->btnMerch->getPosition(), Vec2(rx + 807, ry + 236));
        EXPECT_EQ(s->btnMusik->getPosition(), Vec2(rx + 216, ry + 236));
        // The close button takes no offset: it has the same coordinates on both screen shapes.
        EXPECT_EQ(s->btnClose->getPosition(), Vec2(61, 713));
        EXPECT_EQ(s->btnFeedback->getPosition(), Vec2(GlobalVar::winSize.width / 2, ry + 422));
        EXPECT_FLOAT_EQ(s->btnFeedback->getScale(), 0.85f);
        // Captions hang 150 below their button's centre; the feedback label sits on all three
        // images of its button, 44 right of the centre.
        const eng::Size bs = s->btnMerch->getContentSize();
        EXPECT_EQ(s->labelMerch->getParent(), s->btnMerch);
        // The position is in the button's own space, which starts at its lower left corner. For a
        // button 200 high, y is 100 - 150 = -50, so the caption's centre lies 50 below the
        // button's lower edge.
        EXPECT_EQ(s->labelMerch->getPosition(), Vec2(bs.width / 2, bs.height / 2 - 150));
        const eng::Size fs = s->btnFeedback->getContentSize();
        EXPECT_EQ(s->labelFeedback->getParent(), s->btnFeedback->getNormalImage());
        EXPECT_EQ(s->labelFeedback->getPosition(), Vec2(fs.width / 2 + 44, fs.height / 2));
        // A node has a single parent, so the selected and disabled images each need a label of
        // their own; labelFeedback is the one on the normal image.
        EXPECT_EQ(s->btnFeedback->getSelectedImage()->getChildrenCount(), 1u);
        EXPECT_EQ(s->btnFeedback->getDisabledImage()->getChildrenCount(), 1u);
        // The version sits on the bottom edge, its right edge half its height from the side.
        EXPECT_EQ(s->labelVersion->getString(), "v4.2.1");
        const eng::Size vs = s->labelVersion->getContentSize();
        // The label is placed by its centre. With a window 1280 wide and a label of 80 x 20, the
        // right edge is at 1270, so the centre is at x 1230 and y 10.
        EXPECT_NEAR(s->labelVersion->getPositionX() + vs.width / 2, GlobalVar::winSize.width - vs.height / 2, 0.01);
        EXPECT_NEAR(s->labelVersion->getPositionY(), vs.height / 2, 0.01);
        // Index 0 is the toggle's face for music on, 1 the one for music off.
        EXPECT_EQ(std::get<long long>(member("musicIndex")), 0);
        // The scene is dropped before the next pass sets another screen.
        eng::Director::reset();
    }
}

TEST_F(SettingsTest, SwitchingTheLanguageTwiceRebuildsTheSceneEachTimeAndReturns) {
    open(LANG_IN);
    // The scene opens in Indonesian, so the first tap must give English and the second must lead
    // back.
    const std::vector<std::pair<int, std::string>> steps = {{LANG_EN, "en"}, {LANG_IN, "id"}};
    for (const auto& [language, code] : steps) {
        TKB0700_SceneSettings* before = settings();
        tap(before->btnBahasa);
        EXPECT_TRUE(before->frozen);
        // Target 1 is the settings scene itself, which is how the page gets rebuilt in the new
        // language.
        EXPECT_EQ(before->nextTarget, 1);
        EXPECT_EQ(GlobalVar::language, language);
        // The default of -1 is no language, so a missing entry cannot pass for a stored one.
        EXPECT_EQ(ZeltoUserData::LoadIntData("USER_LANG", -1), language) << "stored at once";
        auto ev = eventsNamed("v4_set_language");
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(params(ev[0]), (std::vector<std::string>{"new_language=" + code, "action_trigger=button_language",
                                                             "action_trigger=scn_settings", "item_category=action"}));
        afterCurtain();
        TKB0700_SceneSettings* after = settings();
        ASSERT_NE(after, nullptr);
        EXPECT_NE(after, before) << "a new scene behind the curtain";
        EXPECT_EQ(after->labelTitle->getString(), TKB0700_SceneSettings::textsFor(language).title);
        EXPECT_FALSE(after->frozen);
        // The log was emptied right after the tap, so this covers the curtain and the building of
        // the new scene: neither may report the switch again.
        EXPECT_TRUE(eventsNamed("v4_set_language").empty()) << "one event per switch";
    }
}

TEST_F(SettingsTest, TheMusicSwitchActsAtOnceEvenFrozenAndIsStoredAcrossARestart) {
    TKB0700_SceneSettings* s = open();
    ZeltoAudio::playMainTheme();
    ASSERT_TRUE(ZeltoAudio::isBackgroundMusicPlaying());
    tap(s->btnMusik);
    EXPECT_FALSE(ZeltoAudio::isMusicEnabled());
    EXPECT_FALSE(ZeltoAudio::isBackgroundMusicPlaying()) << "stopped at once";
    EXPECT_EQ(s->btnMusik->getSelectedIndex(), 1u);
    auto ev = eventsNamed("v4_set_music_app");
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(params(ev[0]), (std::vector<std::string>{"action_trigger=button_music_off", "item_category=action"}));

    // The store is reopened as at the next launch: the switch is still off, and the scene shows it.
    eng::UserDefault::destroyInstance();
    // Loads the stored values again; without it the check below would not show that the switch was
    // saved.
    ZeltoUserData::init();
    EXPECT_FALSE(ZeltoAudio::isMusicEnabled());
    ZeltoAudio::playMainTheme();
    EXPECT_FALSE(ZeltoAudio::isBackgroundMusicPlaying()) << "off in every later scene";
    // The old scene goes first, so that open() builds one that has to take the toggle's face from
    // the stored switch.
    eng::Director::reset();
    setScreen(kScreen16x9);
    s = open();
    EXPECT_EQ(std::get<long long>(member("musicIndex")), 1);

    // Frozen, the other buttons do nothing but the music switch still acts.
    s->frozen = true;
    // A feedback tap that got through would show in CURR_DIALOG, a language or merchandise tap in
    // nextTarget, which stays 0 until a target is chosen.
    for (eng::MenuButton* b : {s->btnBahasa, s->btnMerch, s->btnClose, s->btnFeedback}) tap(b);
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);
    EXPECT_EQ(s->nextTarget, 0);
    EXPECT_TRUE(eventsNamed("v4_set_language").empty());
    tap(s->btnMusik);
    EXPECT_TRUE(ZeltoAudio::isMusicEnabled());
    // No music was playing before this tap, as the request made while the switch was off had no
    // effect; the toggle itself has to start the theme.
    EXPECT_TRUE(ZeltoAudio::isBackgroundMusicPlaying()) << "the main theme starts";
    EXPECT_EQ(s->btnMusik->getSelectedIndex(), 0u);
    ev = eventsNamed("v4_set_music_app");
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(params(ev[0]).at(0), "action_trigger=button_music_on");
}

TEST_F(SettingsTest, MerchandiseLeadsToTheStoreOnlyWithAConnection) {
    for (bool online : {false, true}) {
        SCOPED_TRACE(online ? "online" : "offline");
        host->setNetworkUp(online);
        TKB0700_SceneSettings* s = open();
        ZeltoAudio::playMainTheme();
        tap(s->btnMerch);
        // Target 3 is the store. Offline the target is 1, so the visitor goes through the curtain
        // and lands on a fresh settings page.
        EXPECT_EQ(s->nextTarget, online ? 3 : 1);
        afterCurtain();
        EXPECT_EQ(runningClass(), online ? "TKB0700_SceneTokoZelto" : "TKB0700_SceneSettings");
        EXPECT_TRUE(ZeltoAudio::isBackgroundMusicPlaying()) << "the music keeps playing";
        eng::Director::reset();
        setScreen(kScreen16x9);
    }
}

TEST_F(SettingsTest, FeedbackOpensTheRatingDialogAndTheBackKeyThenLeavesTheSceneAlone) {
    TKB0700_SceneSettings* s = open();
    tap(s->btnFeedback);
    ASSERT_EQ(ZeltoGUI::CURR_DIALOG, DLG_RATING);
    seconds(0.4f);
    backKey(); // closes the dialog, nothing else
    // Longer than the 0.6 s the curtain needs, so a departure wrongly started by the key would
    // have replaced the scene by now.
    seconds(1.0f);
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);
    EXPECT_EQ(settings(), s);
    EXPECT_FALSE(s->frozen);
    EXPECT_EQ(s->nextTarget, 0);
    EXPECT_FALSE(ZeltoGUI::shouldShowTransition);
    // With no dialog open the back key is the close button: back to the menu.
    backKey();
    EXPECT_TRUE(s->frozen);
    afterCurtain();
    EXPECT_EQ(runningClass(), "TKB0700_SceneMenu");
}

TEST_F(SettingsTest, WhileTheRatingDialogIsFrozenTouchesDoNotReachTheButtonsBelow) {
    TKB0700_SceneSettings* s = open();
    tap(s->btnFeedback);
    seconds(0.4f);
    // Two stars: the dialog freezes for a second before the feedback form replaces it. The
    // music toggle lies below, outside the panel.
    auto* rating = dynamic_cast<ZeltoDialog*>(ZeltoGUI::_currDialog.get());
    ASSERT_NE(rating, nullptr);
    eng::Node* star = nullptr;
    // Takes the first child, in child order, that shows this star picture; the other stars may use
    // the same file.
    for (eng::Node* c : rating->getChildren())
        if (auto* sp = dynamic_cast<eng::Sprite*>(c); sp && sp->getFileName().ends_with("Bintang1.png")) {
            if (!star) star = sp;
        }
    ASSERT_NE(star, nullptr);
    tap(centre(star));
    // Without the freeze the two taps below would prove nothing, so the test stops here if it did
    // not happen. No extra time is stepped before them, because the freeze lasts only a second.
    ASSERT_TRUE(rating->frozen);
    tap(s->btnMusik);
    tap(s->btnClose);
    // Music starts out on, so a toggle tap that slipped through would have switched it off, and a
    // close tap would have frozen the scene.
    EXPECT_TRUE(ZeltoAudio::isMusicEnabled());
    EXPECT_FALSE(s->frozen);
}

TEST_F(SettingsTest, TheCloseButtonLeavesForTheMenuWithTheMusicPlaying) {
    TKB0700_SceneSettings* s = open();
    ZeltoAudio::playMainTheme();
    tap(s->btnClose);
    EXPECT_TRUE(s->frozen);
    // open() has already emptied the list of started sounds, so the touch sound must come from
    // this tap; it is read before the menu can add sounds of its own.
    EXPECT_TRUE(contains(started(), "sfx/touch.ogg"));
    afterCurtain();
    EXPECT_EQ(runningClass(), "TKB0700_SceneMenu");
    EXPECT_TRUE(ZeltoAudio::isBackgroundMusicPlaying());
}

} // namespace
