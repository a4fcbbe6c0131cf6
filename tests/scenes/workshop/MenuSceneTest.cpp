// The robot selection menu, run headless on the generated content.
#include <algorithm>
#include <variant>

#include "Classes/dialogs/DialogFactory.h"
#include "Classes/dialogs/TKB0700_DialogParentalGate.h"
#include "Classes/workshop/TKB0700_SceneMenu.h"
#include "Classes/workshop/TKB0700_SceneStep1Rakit.h"
#include "engine/events/KeyCode.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/Sprite.h"
#include "scenes/workshop/SceneFixture.h"
#include "skeleton/node/SkeletonAnimation.h"

using namespace scenetest;
using eng::TouchPhase;
using eng::Vec2;

namespace {

// Drives the real menu layer with injected touches, keys and stepped frames, then checks its
// fields together with the global robot, dialog, music and curtain state. Most tests start from
// openMenu, which shows the home view; openPanel goes on through the play button to the zoomed
// robot strip, where browse, stripGap and stripX work. Since nothing happens until frames are
// stepped, the waits in the helpers are part of what is tested: too short a wait leaves the layer
// frozen and the next tap is ignored.
class MenuTest : public SceneTest {
protected:
    // Returns after about 0.1 s, while the opening animations still run, so the title and the
    // robot are still busy. The result is null if the main layer is not the menu.
    TKB0700_SceneMenu* openMenu() {
        run(TKB0700_SceneMenu::scene());
        seconds(0.1f);
        return menu();
    }
    static TKB0700_SceneMenu* menu() { return layer<TKB0700_SceneMenu>(); }
    // Play button, then wait for the zoom to end.
    TKB0700_SceneMenu* openPanel() {
        TKB0700_SceneMenu* m = openMenu();
        tap(m->btnPlay);
        // The zoom still freezes input 0.7 s after the tap and has released it by 1.3 s. The
        // checks below do not stop the test, so the pointer is returned even when they fail.
        seconds(1.3f);
        EXPECT_EQ(m->panelOpen, 1);
        EXPECT_FALSE(m->frozen);
        return m;
    }
    // Numbers in this text count from 1, left to right, so "1,2,3" has robot 2 in the centre. A
    // missing member comes back as a bool, on which std::get throws.
    static std::string strip() { return std::get<std::string>(member("stripRobots")); }
    void browse(eng::MenuButton* arrow) {
        tap(arrow);
        // Outlasts one slide of the strip. A tap sent sooner would be ignored, and a loop of
        // browses would come up short.
        seconds(0.45f);
    }
    // A point of the strip area between the centre picture and the right one, so a drag
    // starting there never counts as a tap on the centre robot.
    static Vec2 stripGap(TKB0700_SceneMenu* m) {
        // World boxes include the zoom, so the point holds only for the view in which it was
        // computed; take it after openPanel.
        eng::Rect c = m->stripRobots[1]->getWorldBoundingBox();
        eng::Rect r = m->stripRobots[2]->getWorldBoundingBox();
        return {(c.maxX() + r.minX()) / 2, c.midY()};
    }
    // Positions inside the strip, not in the world, so the zoom does not affect them: at rest they
    // are -350, 0 and 350.
    static std::vector<float> stripX(TKB0700_SceneMenu* m) {
        std::vector<float> xs;
        for (auto* s : m->stripRobots)
            xs.push_back(s->getPositionX());
        return xs;
    }
};

TEST_F(MenuTest, LayoutFollowsTheVisibleWidth) {
    struct Case {
        eng::Size screen;
        float rx;
        float homeX;
    };
    // The side margin rx is half the visible width beyond 1024. At 1280 x 720 the visible width is
    // 1365.33, so rx is 170.67 and the home button stands at 230.67; the wide screen shows 1664,
    // giving rx 320 and a home button at 260.
    const Case cases[] = {
        {kScreen4x3, 0, 180},
        {kScreen16x9, (768.0f * 1280 / 720 - 1024) / 2, (768.0f * 1280 / 720 - 1024) / 2 + 60},
        {kScreenWide, 320, 320 - 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen.width);
        setScreen(c.screen);
        TKB0700_SceneMenu* m = openMenu();
        ASSERT_NE(m, nullptr);
        EXPECT_NEAR(m->offsetX, c.rx, 0.01);
        EXPECT_NEAR(m->btnHome->getPositionX(), c.homeX, 0.01);
        // This keeps the button 70 from the right edge at every width: the edge is at 1024 + 2 *
        // rx, and 954 is 70 less.
        EXPECT_NEAR(m->btnSetting->getPositionX(), 2 * c.rx + 954, 0.01);
        EXPECT_NEAR(m->btnPlay->getPositionX(), c.rx + 512, 0.01);
        EXPECT_NEAR(m->background->getPositionX(), c.rx + 512, 0.01);
        // The title's anchor moved to its bottom edge without moving it on screen.
        EXPECT_NEAR(m->title->getAnchorPoint().y, 0, 1e-6);
        // The title was centred at 610 and is drawn at scale 0.85, so its bottom edge lies half
        // the scaled height lower. A title 200 high would stand at 610 - 85 = 525.
        EXPECT_NEAR(m->title->getPositionY(), 610 - m->title->getContentSize().height * 0.85f / 2, 0.01);
        EXPECT_EQ(strip(), "1,2,3");
    }
    // Widths between the two wide layouts lie between their positions.
    EXPECT_GT(TKB0700_SceneMenu::homeButtonX(0, 1500), -60);
    // With a margin of 0 the function returns the bare offset, which is 60 at width 1365.3 and -60
    // at 1664. At 1500 it must lie strictly between them, so the button glides from one layout to
    // the other instead of jumping.
    EXPECT_LT(TKB0700_SceneMenu::homeButtonX(0, 1500), 60);
}

TEST_F(MenuTest, OpeningAnimatesTheTitleAndNarrates) {
    run(TKB0700_SceneMenu::scene());
    TKB0700_SceneMenu* m = menu();
    seconds(0.1f);
    EXPECT_FALSE(m->frozen);
    // Tag 99 marks an item whose animation is running; taps on it are ignored until the tag
    // changes back.
    EXPECT_EQ(m->title->getTag(), 99);
    EXPECT_EQ(m->showRobot->getTag(), 99);
    // started() empties the recorder, so the second call below sees just the sounds that began
    // after this one, which places the subtitle voice later than the title voice.
    auto s = started();
    EXPECT_TRUE(
        std::any_of(s.begin(), s.end(), [](auto& p) { return p.find("/title.ogg") != std::string::npos; }));
    seconds(2.5f);
    s = started();
    EXPECT_TRUE(
        std::any_of(s.begin(), s.end(), [](auto& p) { return p.find("title_sub") != std::string::npos; }));
    EXPECT_EQ(m->title->getTag(), 1);
}

TEST_F(MenuTest, PlayButtonZoomsIntoThePanelWhileInputIsFrozen) {
    TKB0700_SceneMenu* m = openMenu();
    tap(m->btnPlay);
    EXPECT_TRUE(m->frozen);
    // panelOpen changes at the tap, before the zoom has run. Code that needs the finished panel
    // has to look at frozen as well.
    EXPECT_EQ(m->panelOpen, 1);
    seconds(0.7f);
    // Arrows are growing but the scene is frozen: a tap does not browse.
    tap(m->btnNextRobot);
    EXPECT_TRUE(m->frozen);
    // Together with the 0.7 s above this passes the end of the zoom. The strip must still read
    // "1,2,3", which shows that the tap on the arrow was dropped and not kept for later.
    seconds(0.6f);
    EXPECT_FALSE(m->frozen);
    EXPECT_EQ(strip(), "1,2,3");
    EXPECT_NEAR(m->getScale(), 1.35f, 1e-3);
    EXPECT_NEAR(m->btnNextRobot->getScale(), 1, 1e-3);
    EXPECT_NEAR(m->btnNextRobot->getRotation(), 180, 1e-3);
    EXPECT_NEAR(m->btnPrevRobot->getRotation(), 0, 1e-3);
    EXPECT_NEAR(m->btnHome->getScale(), 0.75f, 1e-3);
    EXPECT_EQ(m->robotStrip->getOpacity(), 255);
    // The play button has shrunk away to nothing, and its scale must be exactly 0.
    EXPECT_EQ(m->btnPlay->getScale(), 0);
}

TEST_F(MenuTest, ArrowsBrowseTheRingBothWays) {
    struct Case {
        bool next;
        int taps;
        const char* shown;
    };
    // The twelve robots form a ring. From centre 2, ten steps forward reach 12, whose right
    // neighbour is 1, hence "11,12,1"; three steps back pass 1 and 12 and reach 11, hence
    // "10,11,12". Twelve steps come full circle.
    const Case cases[] = {
        {true, 1, "2,3,4"},    {false, 1, "12,1,2"},   {true, 9, "10,11,12"},
        {true, 10, "11,12,1"}, {false, 3, "10,11,12"}, {true, 12, "1,2,3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.next ? "next x" : "previous x") + std::to_string(c.taps));
        // A new menu for each case, so every count of taps starts from "1,2,3".
        TKB0700_SceneMenu* m = openPanel();
        for (int i = 0; i < c.taps; ++i)
            browse(c.next ? m->btnNextRobot : m->btnPrevRobot);
        EXPECT_EQ(strip(), c.shown);
        // Each browse brings in one picture and has to remove the one that left, or the children
        // would pile up.
        EXPECT_EQ(m->robotStrip->getChildrenCount(), 3u);
        // Compared without tolerance: a slide has to end exactly on the rest places, so that no
        // drift builds up over twelve taps.
        EXPECT_EQ(stripX(m), (std::vector<float>{-350, 0, 350}));
    }
}

TEST_F(MenuTest, ArrowTapsDuringTheSlideAreIgnored) {
    TKB0700_SceneMenu* m = openPanel();
    tap(m->btnNextRobot);
    // The slide is still running at this point, so both taps below fall into it. The strip must
    // end a single step on, with input released.
    seconds(0.2f);
    tap(m->btnNextRobot);
    tap(m->btnPrevRobot);
    seconds(0.3f);
    EXPECT_EQ(strip(), "2,3,4");
    EXPECT_FALSE(m->frozen);
}

TEST_F(MenuTest, DraggingTheStripIsLimitedAndBrowsesOnSwipes) {
    // Steps in world points; the zoomed layer sees them 1.35 times smaller, so 10 is a slow
    // step and 40 a swipe (more than 20 in the layer).
    struct Case {
        const char* name;
        std::vector<float> steps;
        const char* shown;
        std::vector<float> xs;
    };
    const std::vector<float> rest = {-350, 0, 350};
    // A drag without a swipe leaves the strip where the finger left it. Forty slow steps make 400
    // world points, or 296 in the layer, which the limit cuts to 200, so -350 becomes -550; five
    // make 50, or 37. Swipes in both directions cancel the browsing, and the strip keeps the net
    // movement of -40 / 1.35 = -29.6.
    const Case cases[] = {
        {"slow left, far", std::vector<float>(40, -10), "1,2,3", {-550, -200, 150}},
        {"slow right, far", std::vector<float>(40, 10), "1,2,3", {-150, 200, 550}},
        {"slow left, short",
         std::vector<float>(5, -10),
         "1,2,3",
         {-350 - 50 / 1.35f, -50 / 1.35f, 350 - 50 / 1.35f}},
        {"one huge step left", {-700}, "2,3,4", rest},
        {"swipe left", {-10, -40, -10}, "2,3,4", rest},
        {"swipe right", {10, 40, 10}, "12,1,2", rest},
        {"swipes both ways", {-40, 40, -40}, "1,2,3", {-350 - 40 / 1.35f, -40 / 1.35f, 350 - 40 / 1.35f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKB0700_SceneMenu* m = openPanel();
        Vec2 at = stripGap(m);
        touch(TouchPhase::BEGAN, at);
        frames(1);
        EXPECT_TRUE(m->dragging);
        // The tap window belongs to a touch on the centre picture. Were it open here, a short drag
        // could choose a robot.
        EXPECT_FALSE(m->tapWindow);
        for (float dx : c.steps) {
            at.x += dx;
            touch(TouchPhase::MOVED, at);
            frames(1);
        }
        // The pictures never go more than 200 from their rest places.
        const std::vector<float> before = stripX(m);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_LE(std::abs(before[i] - rest[i]), 200.01f);
        touch(TouchPhase::ENDED, at);
        EXPECT_FALSE(m->dragging);
        // Gives a browse started by a swipe time to finish its slide before the strip is read.
        seconds(0.5f);
        EXPECT_EQ(strip(), c.shown);
        const std::vector<float> xs = stripX(m);
        ASSERT_EQ(xs.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(xs[i], c.xs[i], 0.05) << i;
    }
}

TEST_F(MenuTest, TheCentreRobotIsChosenOnlyWithinTheTapWindow) {
    struct Case {
        int holdFrames;
        bool cancelled; // the system took the touch away instead of a lift
        bool chosen;
    };
    // At 60 frames a second, 3 frames are 0.05 s and count as a tap, while 12 frames are 0.2 s and
    // do not. A cancelled touch never chooses, however short it was.
    for (const Case& c : {Case{3, false, true}, Case{12, false, false}, Case{3, true, false}}) {
        SCOPED_TRACE(std::to_string(c.holdFrames) + (c.cancelled ? " cancelled" : ""));
        setScreen(kScreen16x9);
        ZeltoGUI::shouldShowTransition = false;
        // A choice made in the previous case would otherwise linger: the first case sets the robot
        // to 1, and the second expects 0.
        CustomVar::ID_ROBOT = 0;
        TKB0700_SceneMenu* m = openPanel();
        const Vec2 at = centre(m->stripRobots[1]);
        touch(TouchPhase::BEGAN, at);
        frames(c.holdFrames);
        touch(c.cancelled ? TouchPhase::CANCELLED : TouchPhase::ENDED, at);
        frames(1);
        EXPECT_FALSE(m->dragging);
        EXPECT_EQ(m->nextTarget == 1, c.chosen);
        // Robot ids count from 0 while the strip counts from 1, so centre picture 2 gives id 1.
        EXPECT_EQ(CustomVar::ID_ROBOT, c.chosen ? 1 : 0);
        EXPECT_EQ(m->frozen, c.chosen);
    }
}

TEST_F(MenuTest, ChoosingRobotSevenLeadsToStepOneWithTheMusicStopped) {
    TKB0700_SceneMenu* m = openPanel();
    // Five steps move the centre from 2 to 7. That is id 6, and the letter 'A' + 6 = 'G' expected
    // from the step below.
    for (int i = 0; i < 5; ++i)
        browse(m->btnNextRobot);
    ASSERT_EQ(strip(), "6,7,8");
    // Makes sure there is music to stop, or the later check would pass without the menu doing
    // anything.
    EXPECT_TRUE(ZeltoAudio::isBackgroundMusicPlaying());
    tap(m->stripRobots[1], 2);
    EXPECT_EQ(CustomVar::ID_ROBOT, 6);
    EXPECT_EQ(m->nextTarget, 1);
    EXPECT_FALSE(ZeltoAudio::isBackgroundMusicPlaying());
    EXPECT_TRUE(ZeltoGUI::shouldShowTransition);
    // The curtain closes inside the zoomed layer, then the step replaces the menu.
    ASSERT_TRUE(until([] { return runningClass() == "TKB0700_SceneStep1Rakit"; }, 3));
    auto* step = layer<TKB0700_SceneStep1Rakit>();
    EXPECT_EQ(step->robotLetter, "G");
    // The step opens the curtain the menu closed.
    EXPECT_TRUE(until([] { return !ZeltoGUI::shouldShowTransition; }, 1));
}

TEST_F(MenuTest, PlayButtonWaitsWhileAnInvitationIsDue) {
    // Stored before the menu is built, because the opening already acts on a due invitation.
    ZeltoUserData::SaveIntData("USAGE", 5);
    // No invitation dialog can be built, so the invitation stays due with no dialog open.
    ZeltoGUI::setDialogFactory(
        [](DIALOG_ID id) { return id == DLG_INFO_AWAL ? nullptr : createDialogById(id); });
    TKB0700_SceneMenu* m = openMenu();
    ASSERT_NE(FeedbackSystem::getCurrentFeedbackType(), 0);
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);
    auto s = started();
    // The title voice is held back too while an invitation is due.
    EXPECT_FALSE(
        std::any_of(s.begin(), s.end(), [](auto& p) { return p.find("/title.ogg") != std::string::npos; }));
    tap(m->btnPlay);
    seconds(1.3f);
    // The tap has no lasting effect: the panel stays shut and input stays free, so the button can
    // be tapped again.
    EXPECT_EQ(m->panelOpen, 0);
    EXPECT_FALSE(m->frozen);
}

TEST_F(MenuTest, OpeningOpensTheDueInvitation) {
    ASSERT_TRUE(hasDialogClass(DLG_INFO_AWAL)) << "the invitation dialog is not part of this build";
    ZeltoUserData::SaveIntData("USAGE", 10);
    openMenu();
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_INFO_AWAL);
}

TEST_F(MenuTest, ItemsIgnoreTapsWhileTheirTapAnimationRuns) {
    struct Case {
        const char* item;
        const char* sound;
    };
    const Case cases[] = {
        {"showRobot", "sfx/TKB0700_RobotMenu_Klik"},
        {"Diza", "sfx/TKB0700_Diza_Klik"},
        {"title", "sfx/toeng"},
        {"smallScrew", "sfx/baut_jatuh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        TKB0700_SceneMenu* m = openMenu();
        eng::Node* item = find(c.item);
        // The opening marks items as busy too, and a tap during that time would be ignored, so the
        // test has to wait for the tag to clear.
        ASSERT_NE(item, nullptr);
        // Let the opening's own animations end first.
        ASSERT_TRUE(until([item] { return item->getTag() != 99; }, 5));
        Vec2 at = centre(item);
        if (item == m->diza) {
            // Diza's tap rectangle starts 250 above the bottom of her box in the home view.
            eng::Rect b = m->diza->getBoundingBox();
            at = Vec2(m->diza->getPositionX(), m->diza->getPositionY() - b.size.height / 2 + 260);
        } else if (item == m->showRobot) {
            at = m->showRobot->getPosition();
        }
        // Throws away the sounds recorded so far, so the opening's own are not counted as
        // reactions to the tap.
        started();
        // Each call counts only what began since the last one, because started() empties the
        // recorder. Matching the start of the path also accepts endings that differ, such as
        // numbered variants.
        auto count = [&] {
            int n = 0;
            for (auto& p : started())
                n += p.rfind(c.sound, 0) == 0;
            return n;
        };
        tap(at);
        EXPECT_EQ(item->getTag(), 99);
        frames(20); // the title's first squash sound comes after 0.3 s
        const int first = count();
        EXPECT_GE(first, 1);
        tap(at);
        frames(20);
        EXPECT_EQ(count(), 0) << "a busy item reacted again";
    }
}

TEST_F(MenuTest, BackKeyLeavesThePanelOrOpensTheExitDialog) {
    TKB0700_SceneMenu* m = openPanel();
    eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, true);
    eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, false);
    // The panel counts as closed at the key press, although the zoom out keeps input frozen for up
    // to 0.85 s more.
    EXPECT_EQ(m->panelOpen, 0);
    EXPECT_TRUE(m->frozen);
    seconds(0.85f);
    EXPECT_FALSE(m->frozen);
    // The same key press must not also open the exit dialog, which belongs to the home view.
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);
    seconds(0.4f);
    EXPECT_NEAR(m->getScale(), 1.0f, 1e-3);
    EXPECT_NEAR(m->getPositionY(), 0, 1e-3);
    // The loose parts and their homes are matched by index; each part has to return to its own
    // place once the zoom out is over.
    for (size_t i = 0; i < m->looseParts.size(); ++i) {
        EXPECT_NEAR(m->looseParts[i]->getPositionX(), m->loosePartHomes[i].x, 1e-3);
        EXPECT_NEAR(m->looseParts[i]->getPositionY(), m->loosePartHomes[i].y, 1e-3);
    }

    ASSERT_TRUE(hasDialogClass(DLG_EXIT)) << "the exit dialog is not part of this build";
    // Only the press is sent. The release of this key can close an open dialog, as the parental
    // gate test further down shows.
    eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, true);
    frames(1);
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_EXIT);
}

TEST_F(MenuTest, EnterKeyOpensTheMiniResult) {
    openMenu();
    eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_ENTER, true);
    frames(1);
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_MINI_RESULT);
}

TEST_F(MenuTest, PassedParentalGateClosesTheMenuThroughTheCurtain) {
    TKB0700_SceneMenu* m = openMenu();
    tap(m->btnSetting);
    ASSERT_EQ(ZeltoGUI::CURR_DIALOG, DLG_PARENTAL_GATE);
    // The gate is the dialog layer inside the holder the dialog manager added.
    TKB0700_DialogParentalGate* gate = nullptr;
    // The lambda calls itself, so it needs a named std::function captured by reference. It walks
    // the whole tree below the menu, since the gate sits inside a holder and is not a direct
    // child.
    std::function<void(eng::Node*)> look = [&](eng::Node* n) {
        if (auto* g = dynamic_cast<TKB0700_DialogParentalGate*>(n))
            gate = g;
        for (eng::Node* c : n->getChildren())
            look(c);
    };
    look(m);
    ASSERT_NE(gate, nullptr);
    seconds(0.6f);
    // The keys are tagged with their digits, so a 7 in the challenge is answered by tapping the
    // child tagged 7, in the order of the challenge.
    for (int digit : gate->challenge) {
        eng::Node* key = gate->keypad->getChildByTag(digit);
        ASSERT_NE(key, nullptr);
        tap(key);
    }
    // Gate closes (0.15 s), the menu closes through the curtain (about 0.55 s) and the settings
    // scene takes its place; the menu theme keeps playing.
    ASSERT_TRUE(until([] { return runningClass() == "TKB0700_SceneSettings"; }, 3));
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);
    EXPECT_TRUE(ZeltoAudio::isBackgroundMusicPlaying());
}

TEST_F(MenuTest, TheEnterKeyAidNeverOpensOverADialogOrAFrozenMenu) {
    TKB0700_SceneMenu* m = openMenu();
    auto enter = [] {
        eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_ENTER, true);
        eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_ENTER, false);
    };
    // Over the parental gate: the gate stays, and passing nothing leads nowhere.
    tap(m->btnSetting);
    ASSERT_EQ(ZeltoGUI::CURR_DIALOG, DLG_PARENTAL_GATE);
    seconds(0.6f);
    enter();
    seconds(0.3f);
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_PARENTAL_GATE);
    // A long wait, so that a scene change wrongly started by the key would have time to show
    // itself.
    seconds(5.0f);
    EXPECT_EQ(runningClass(), "TKB0700_SceneMenu");
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_PARENTAL_GATE);
    // The gate closed by the back key; then a frozen menu ignores the key, a free one opens
    // the praise dialog.
    eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, false);
    ASSERT_TRUE(until([] { return ZeltoGUI::CURR_DIALOG == DLG_NONE; }, 2));
    seconds(0.6f);
    // Set by hand, so that the freeze is the one thing that can hold the key back; no dialog is
    // open at this point.
    m->frozen = true;
    enter();
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);
    m->frozen = false;
    enter();
    // No frame is stepped after the key, so the dialog has to open within the dispatch call
    // itself.
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_MINI_RESULT);
}

} // namespace
