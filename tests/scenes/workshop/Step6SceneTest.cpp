// Workshop step 6 (inserting the batteries), run headless on the generated content.
#include <random>
#include <set>

#include "Classes/workshop/TKB0700_SceneMenu.h"
#include "Classes/workshop/TKB0700_SceneStep6Baterai.h"
#include "Classes/workshop/TKB0700_SceneStep7Bermain.h"
#include "engine/events/KeyCode.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "scenes/workshop/SceneFixture.h"

using namespace scenetest;
using eng::TouchPhase;
using eng::Vec2;
using Step = TKB0700_SceneStep6Baterai;

namespace {

// A seed whose draw of the holder (the step's generator, from 0 … 5) is `layout`.
uint32_t seedForLayout(int layout) {
    for (uint32_t s = 0;; ++s) {
        std::mt19937 rng(s);
        if (Step::drawNumber(0, 5, rng) == layout)
            return s;
    }
}

class Step6Test : public SceneTest {
protected:
    Step* start(int robot, int layout, bool open = true) {
        CustomVar::ID_ROBOT = robot;
        Step::seedForTests = seedForLayout(layout);
        run(Step::scene());
        Step* s = layer<Step>();
        EXPECT_EQ(s->layoutIndex, layout);
        if (open) {
            seconds(0.6f); // 0.05 s, then the holder shrinks for 0.4 s
            EXPECT_FALSE(s->frozen);
        }
        return s;
    }

    // A battery of this kind riding inside the belt's window, waiting for one if needed.
    eng::Sprite* waitForBattery(Step* s, int kind) {
        eng::Sprite* found = nullptr;
        const eng::Rect window = s->beltFrame->getWorldBoundingBox();
        until(
            [&] {
                for (eng::Node* c : s->belt->getChildren()) {
                    const eng::Rect b = c->getWorldBoundingBox();
                    if (c->getName() == "BATERAI" && c->getTag() == kind && c->isVisible() &&
                        b.minX() > window.minX() + 40 && b.maxX() < window.maxX() - 80) {
                        found = dynamic_cast<eng::Sprite*>(c);
                        return true;
                    }
                }
                return false;
            },
            30);
        return found;
    }
    // Drags a battery of this kind from the belt to a world point; returns false when none came.
    bool dropKind(Step* s, int kind, const Vec2& to) {
        eng::Sprite* b = waitForBattery(s, kind);
        if (!b)
            return false;
        drag(centre(b), to, 6);
        return true;
    }
    static float charge(Step* s) { return s->chargeBar->getPercentage(); }
};

TEST_F(Step6Test, LayoutsAndBackgroundsMatchTheirTables) {
    const auto layouts = Step::layoutTable();
    ASSERT_EQ(layouts.size(), 6u);
    const size_t places[6] = {3, 3, 3, 4, 2, 3};
    std::set<int> kindsUsed;
    for (size_t l = 0; l < layouts.size(); ++l) {
        SCOPED_TRACE(l);
        EXPECT_EQ(layouts[l].size(), places[l]);
        for (const auto& p : layouts[l]) {
            const int kind = Step::kindOf(p.image);
            ASSERT_GE(kind, 1) << p.image;
            kindsUsed.insert(kind);
        }
    }
    EXPECT_EQ(kindsUsed.count(3), 0u) << "kind 3 rides the belt but no holder takes it";
    EXPECT_EQ(Step::kindOf("Battery7.png"), 0);
    EXPECT_EQ(Step::kindOf("Battery1.pngx"), 0);

    const char* backgrounds[12] = {"1", "3", "2", "4", "4", "5", "1", "3", "4", "2", "3", "4"};
    for (int r = 0; r < 12; ++r)
        EXPECT_EQ(Step::backgroundFor(r), std::string("BackgroundBatteryRobot") + backgrounds[r] + ".png") << r;
}

// For all twelve robots (their backgrounds) and all six holders: each battery of the right kind
// snaps into a free place of its kind and raises the indicator by one share; the last one
// starts the celebration, the mini result dialog, the belt's exit and the Next button.
TEST_F(Step6Test, EveryRobotAndLayoutFillsUpShareByShare) {
    for (int robot = 0; robot < 12; ++robot) {
        const int layout = robot % 6;
        SCOPED_TRACE(testing::Message() << "robot " << robot << " layout " << layout);
        Step* s = start(robot, layout);
        ASSERT_NE(find("background"), nullptr);
        // Each place lies on its holder picture, so the child sees where it goes.
        const eng::Rect holder = s->batteryHolder->getWorldBoundingBox();
        for (eng::Sprite* slot : s->slots) {
            const eng::Rect b = slot->getWorldBoundingBox();
            EXPECT_TRUE(holder.containsPoint(Vec2(b.minX(), b.minY())) && holder.containsPoint(Vec2(b.maxX(), b.maxY())))
                << slot->getName();
        }
        started();
        for (size_t i = 0; i < s->slots.size(); ++i) {
            eng::Sprite* slot = s->slots[i];
            ASSERT_TRUE(dropKind(s, Step::kindOf(slot->getName()), centre(slot))) << "no battery for " << slot->getName();
            EXPECT_TRUE(s->frozen) << "settling";
            EXPECT_EQ(s->insertedCount, static_cast<int>(i) + 1);
            seconds(1.05f); // 0.4 s to the place, 0.6 s pause; the indicator takes 1.0 s
            EXPECT_EQ(slot->getTag(), 99);
            EXPECT_TRUE(slot->isVisible());
            EXPECT_NEAR(charge(s), 100.0f * static_cast<float>(i + 1) / static_cast<float>(s->batteryCount), 0.01f);
            EXPECT_TRUE(contains(started(), "sfx/tempel_komponen.ogg"));
        }
        EXPECT_TRUE(s->finished);
        EXPECT_TRUE(s->frozen);
        EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);
        seconds(1.6f);
        EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_MINI_RESULT);
        const float beltY = s->belt->getPositionY();
        seconds(2.3f + 0.6f);
        EXPECT_FALSE(s->frozen);
        EXPECT_FLOAT_EQ(s->btnNext->getScale(), 1.0f);
        EXPECT_LT(s->belt->getPositionY(), beltY - s->beltFrame->getBoundingBox().size.height);
        // No more batteries come once the holder is full.
        seconds(7);
        int riding = 0;
        for (eng::Node* c : s->belt->getChildren())
            riding += c->getName() == "BATERAI";
        EXPECT_EQ(riding, 0);
    }
}

// A battery of a kind the holder does not take, one dropped away from every place, and one
// dropped on a place that is already filled all fall away and are lost.
TEST_F(Step6Test, WrongKindsMissesAndTakenPlacesAreRefused) {
    Step* s = start(0, 0); // Battery1, Battery4, Battery4
    eng::Sprite* first4 = s->slots[1];
    struct Drop {
        const char* what;
        int kind;
        Vec2 to;
    };
    const Vec2 away(centre(s->batteryHolder).x, 700);
    for (const Drop& d : {Drop{"kind 3", 3, centre(first4)}, Drop{"kind 1 on a kind 4 place", 1, centre(first4)},
                          Drop{"kind 4 away from the holder", 4, away}}) {
        SCOPED_TRACE(d.what);
        ASSERT_TRUE(dropKind(s, d.kind, d.to));
        EXPECT_TRUE(s->frozen);
        EXPECT_EQ(s->insertedCount, 0);
        seconds(0.3f);
        EXPECT_GT(s->dragProxy->getRotation(), 10.0f) << "falls away turning";
        seconds(0.3f);
        EXPECT_FALSE(s->dragProxy->isVisible());
        EXPECT_FALSE(s->frozen);
        EXPECT_NEAR(charge(s), 0.0f, 0.001f);
    }
    // A touch the system takes away ends the drag like a lift there: no finger is left held.
    {
        eng::Sprite* b = waitForBattery(s, 4);
        ASSERT_NE(b, nullptr);
        touch(TouchPhase::BEGAN, centre(b), 4);
        frames(1);
        ASSERT_TRUE(s->dragging);
        touch(TouchPhase::CANCELLED, away, 4);
        frames(1);
        EXPECT_FALSE(s->dragging);
        EXPECT_EQ(s->activeTouchId, -1);
        seconds(0.6f);
        EXPECT_FALSE(s->frozen);
    }
    // Fill the first kind-4 place, then drop another kind 4 right on it: refused.
    ASSERT_TRUE(dropKind(s, 4, centre(first4)));
    seconds(1.05f);
    ASSERT_EQ(s->insertedCount, 1);
    ASSERT_TRUE(dropKind(s, 4, centre(first4)));
    EXPECT_EQ(s->insertedCount, 1);
    EXPECT_NE(s->slots[2]->getTag(), 99) << "the other kind-4 place stays free";
    seconds(0.6f);
    // Between both kind-4 places, touching both: the first free one in layout order wins.
    ASSERT_TRUE(dropKind(s, 4, (centre(s->slots[1]) + centre(s->slots[2])) * 0.5f));
    EXPECT_EQ(s->insertedCount, 2);
    EXPECT_EQ(s->slots[2]->getTag(), 99);
}

TEST_F(Step6Test, SettlingFreezesTouchesAndTheMenuButtonButNotNext) {
    Step* s = start(3, 4); // Battery1, Battery2
    // The hint finger runs until the first touch.
    EXPECT_TRUE(s->hintFinger->isVisible());
    ASSERT_TRUE(dropKind(s, 1, centre(s->slots[0])));
    EXPECT_FALSE(s->hintFinger->isVisible());
    ASSERT_TRUE(s->frozen);
    // A touch on a battery while the first one settles is refused, as are the menu button and
    // the back key.
    eng::Sprite* b = waitForBattery(s, 2);
    if (b) {
        eng::EventDispatcher::instance().dispatchTouch(TouchPhase::BEGAN, 5, centre(b));
        EXPECT_EQ(s->activeTouchId, -1);
        EXPECT_FALSE(s->dragging);
        eng::EventDispatcher::instance().dispatchTouch(TouchPhase::ENDED, 5, centre(b));
    }
    s->btnMenu->activate();
    eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, false);
    frames(2);
    EXPECT_EQ(s->nextTarget, 0);
    EXPECT_FALSE(ZeltoGUI::shouldShowTransition) << "a frozen step ignores the menu button";
    seconds(1.05f);
    ASSERT_FALSE(s->frozen);

    // A second finger is refused while a battery is held.
    b = waitForBattery(s, 2);
    ASSERT_NE(b, nullptr);
    touch(TouchPhase::BEGAN, centre(b), 1);
    frames(1);
    EXPECT_TRUE(s->dragging);
    EXPECT_EQ(s->dragProxy->getTag(), 2);
    eng::EventDispatcher::instance().dispatchTouch(TouchPhase::BEGAN, 2, centre(s->slots[1]));
    EXPECT_EQ(s->activeTouchId, 1);
    touch(TouchPhase::MOVED, centre(s->slots[1]), 1);
    touch(TouchPhase::ENDED, centre(s->slots[1]), 1);
    frames(1);
    EXPECT_EQ(s->insertedCount, 2);
    seconds(1.05f);
    EXPECT_TRUE(s->finished);

    // After the celebration Next leads on to step 7 through the curtain, keeping the music.
    seconds(4.5f);
    started();
    tap(s->btnNext);
    EXPECT_TRUE(contains(started(), "sfx/touch.ogg"));
    EXPECT_TRUE(until([] { return runningClass() == "TKB0700_SceneStep7Bermain"; }, 5));
}

// A new battery of a random kind enters the belt's window at its right edge every second, rides
// to the left edge in 6 s and is gone; every kind comes, kind 3 too.
TEST_F(Step6Test, BeltBringsABatteryEverySecondAndLetsItGo) {
    Step* s = start(0, 2, false);
    std::set<int> kinds;
    std::set<eng::Node*> seen;
    const float right = s->panelWidth / 2;
    for (int second = 0; second < 40; ++second) {
        int riding = 0;
        for (eng::Node* c : s->belt->getChildren()) {
            if (c->getName() != "BATERAI")
                continue;
            ++riding;
            kinds.insert(c->getTag());
            EXPECT_FLOAT_EQ(c->getScale(), 0.4f);
            if (seen.insert(c).second && second > 0) {
                // A newcomer has ridden less than a second from the right edge.
                EXPECT_GT(c->getPositionX(), right - s->panelWidth / 6 - 1);
                EXPECT_LE(c->getPositionX(), right + 0.5f);
            }
        }
        if (second >= 7) {
            EXPECT_TRUE(riding == 6 || riding == 7) << riding << " at " << second << " s";
        }
        seconds(1);
    }
    EXPECT_EQ(kinds, (std::set<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(Step6Test, BackKeyLeavesForTheMenuAndEnterLogsThePlaces) {
    Step* s = start(5, 5);
    eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_ENTER, true);
    eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_ENTER, false);
    EXPECT_EQ(countLines("ZELTOLOG | Name: Battery"), 3);
    eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, false);
    frames(1);
    EXPECT_EQ(s->nextTarget, 0);
    EXPECT_TRUE(until([] { return runningClass() == "TKB0700_SceneMenu"; }, 5));
}

} // namespace
