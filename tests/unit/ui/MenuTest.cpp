/*
 * Puts buttons and toggles into a menu on a running scene, sends touches through the dispatcher
 * and compares callback counts, shown images and positions with expected values. The usual path is
 * to build the node, add it to the scene, step a frame, touch, then read the counter that the
 * button's callback raised. Where it matters who takes a touch, a low-priority listener behind the
 * menus counts the ones they let through. Positions are button centres, so a 100 x 50 button at
 * (300, 200) spans x 250 to 350 and y 175 to 225.
 */
#include <gtest/gtest.h>

#include "engine/events/EventListener.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/MenuToggle.h"
#include "UiFixture.h"

using namespace eng;

namespace {

class MenuTest : public uitest::UiTest {
protected:
    // A 100 x 50 button centred at `at` in a menu at (0, 0); taps are counted in `taps`.
    MenuButton* button(Vec2 at, int* taps, Node** sender = nullptr) {
        // The callback copies the pointers, not the counters, so the caller's variables must
        // outlive any activation. Each state gets a sprite of its own because a node can have just
        // one parent.
        auto* b = MenuButton::create(box(100, 50), box(100, 50), box(100, 50), [taps, sender](Node* s) {
            ++*taps;
            // Tests that don't care who sent the tap leave this null.
            if (sender) *sender = s;
        });
        b->setPosition(at);
        return b;
    }
    // A listener under everything that records whether touches reach it.
    void addBackstop() {
        auto* l = EventListenerTouchOneByOne::create();
        // Returning true claims the touch, so a count here means no menu swallowed it first.
        l->onTouchBegan = [this](Touch*, Event*) {
            ++backstopBegan;
            return true;
        };
        EventDispatcher::instance().addEventListenerWithFixedPriority(l, 10);
    }
    int backstopBegan = 0;
};

TEST_F(MenuTest, TapActivatesTheButtonWithItselfAsSender) {
    int taps = 0;
    Node* sender = nullptr;
    MenuButton* b = button({300, 200}, &taps, &sender);
    scene->addChild(Menu::create(b));
    step();
    tap({300, 200});
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(sender, b);
    // One point inside the right edge at 350 and the top edge at 225; the next tap, at 352, is two
    // points outside.
    tap({349, 224}); // near the corner, still on the button
    EXPECT_EQ(taps, 2);
    tap({352, 200}); // just off the right edge
    EXPECT_EQ(taps, 2);
}

TEST_F(MenuTest, DragOffCancelsAndDragBackActivates) {
    int taps = 0;
    MenuButton* b = button({300, 200}, &taps);
    scene->addChild(Menu::create(b));
    step();

    touch(TouchPhase::BEGAN, {300, 200});
    EXPECT_TRUE(b->isSelected());
    EXPECT_TRUE(b->getSelectedImage()->isVisible());
    EXPECT_FALSE(b->getNormalImage()->isVisible());
    // x = 500 is 150 points past the right edge, so the button drops its pressed look while the
    // touch is still down.
    touch(TouchPhase::MOVED, {500, 200});
    EXPECT_FALSE(b->isSelected());
    EXPECT_TRUE(b->getNormalImage()->isVisible());
    touch(TouchPhase::ENDED, {500, 200});
    EXPECT_EQ(taps, 0);

    touch(TouchPhase::BEGAN, {300, 200});
    touch(TouchPhase::MOVED, {500, 200});
    // Leaving is not final: the menu keeps following the touch, and coming back over the button
    // selects it again.
    touch(TouchPhase::MOVED, {310, 205});
    EXPECT_TRUE(b->isSelected());
    touch(TouchPhase::ENDED, {310, 205});
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(b->isSelected());

    touch(TouchPhase::BEGAN, {300, 200});
    // A cancelled touch must not activate even though it is still over the button, so the count
    // stays at 1.
    touch(TouchPhase::CANCELLED, {300, 200});
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(b->isSelected());
}

TEST_F(MenuTest, UnavailableButtonsLetTheTouchThrough) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas capture nothing and work on the menu and button
        // passed in.
        void (*spoil)(Menu*, MenuButton*);
    } cases[] = {
        {"disabled button", [](Menu*, MenuButton* b) { b->setEnabled(false); }},
        {"hidden button", [](Menu*, MenuButton* b) { b->setVisible(false); }},
        {"disabled menu", [](Menu* m, MenuButton*) { m->setEnabled(false); }},
        {"hidden parent", [](Menu* m, MenuButton*) { m->getParent()->setVisible(false); }},
        {"button scaled to zero", [](Menu*, MenuButton* b) { b->setScale(0); }},
    };
    addBackstop();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int taps = 0;
        MenuButton* b = button({300, 200}, &taps);
        Node* holder = Node::create();
        Menu* m = Menu::create(b);
        holder->addChild(m);
        scene->addChild(holder);
        step();
        // The change comes after the frame, so the menu has already been through a frame in its
        // usable state and must notice the change at the next touch.
        c.spoil(m, b);
        // The backstop's count runs on through the cases, so each compares against its own
        // starting value.
        int before = backstopBegan;
        tap({300, 200});
        EXPECT_EQ(taps, 0);
        EXPECT_EQ(backstopBegan, before + 1);
        // The cases share one scene and one position; a holder left behind would lie under the
        // next case's button.
        holder->removeFromParent();
    }
}

TEST_F(MenuTest, TopmostOfTwoOverlappingMenusWinsAndSwallows) {
    addBackstop();
    int lowTaps = 0, highTaps = 0;
    Menu* low = Menu::create(button({300, 200}, &lowTaps));
    Menu* high = Menu::create(button({320, 210}, &highTaps));
    // The higher menu is added first, so insertion order and z order disagree and the z order has
    // to decide.
    scene->addChild(high, 5);
    scene->addChild(low, 1);
    step();
    // The lower button spans x 250 to 350, y 175 to 225 and the higher x 270 to 370, y 185 to 235.
    // (310, 205) lies in both; (255, 180) is left of and below the higher one.
    tap({310, 205}); // on both buttons
    EXPECT_EQ(highTaps, 1);
    EXPECT_EQ(lowTaps, 0);
    EXPECT_EQ(backstopBegan, 0);
    tap({255, 180}); // only on the lower one
    EXPECT_EQ(lowTaps, 1);
    EXPECT_EQ(highTaps, 1);
    tap({900, 600}); // on neither
    EXPECT_EQ(backstopBegan, 1);
}

TEST_F(MenuTest, TopmostButtonInsideOneMenuWins) {
    int under = 0, over = 0;
    MenuButton* a = button({300, 200}, &under);
    MenuButton* b = button({320, 200}, &over);
    Menu* m = Menu::create(a, b);
    scene->addChild(m);
    step();
    // The buttons overlap from x = 270 to 350. With equal z order the one added later, b, is on
    // top.
    tap({310, 200});
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 0);
    // This puts b beneath a. No frame is stepped before the next tap, so the menu must use the new
    // order at once.
    b->setLocalZOrder(-1);
    tap({310, 200});
    EXPECT_EQ(under, 1);
}

TEST_F(MenuTest, HitTestFollowsScaleAndRotation) {
    int taps = 0;
    MenuButton* b = button({400, 300}, &taps);
    b->setScale(2); // 200 x 100 on screen
    scene->addChild(Menu::create(b));
    step();
    // Doubled, the button spans x 300 to 500 and y 250 to 350. At its plain size it would end at x
    // = 450 and miss this point.
    tap({495, 345});
    EXPECT_EQ(taps, 1);
    b->setScale(1);
    b->setRotation(90); // 50 wide, 100 high on screen
    // Turned, it spans x 375 to 425 and y 250 to 350, so x = 440 misses although the unturned
    // shape would contain it. The tap at y = 345 is the reverse: only the turned shape reaches it.
    tap({440, 300});
    EXPECT_EQ(taps, 1);
    tap({400, 345});
    EXPECT_EQ(taps, 2);
}

TEST_F(MenuTest, ActivateRunsTheCallbackOnlyWhenEnabled) {
    int taps = 0;
    MenuButton* b = button({0, 0}, &taps);
    // Activation needs no menu, scene or touch; it depends on the enabled flag alone.
    b->activate();
    EXPECT_EQ(taps, 1);
    b->setEnabled(false);
    b->activate();
    EXPECT_EQ(taps, 1);
    MenuButton::create(box(10, 10), nullptr, nullptr, nullptr)->activate(); // no callback: nothing
}

TEST_F(MenuTest, ImagesShowTheButtonState) {
    MenuButton* b = MenuButton::create(box(80, 40), box(80, 40), box(80, 40), nullptr);
    EXPECT_EQ(b->getContentSize(), Size(80, 40));
    EXPECT_EQ(b->getNormalImage()->getAnchorPoint(), Vec2(0, 0));
    EXPECT_TRUE(b->isCascadeColorEnabled());
    EXPECT_TRUE(b->isCascadeOpacityEnabled());
    // Each row shows exactly one image. In the last one disabled wins over selected.
    struct {
        bool enabled, selected;
        bool normal, sel, disabled;
    } cases[] = {{true, false, true, false, false},
                 {true, true, false, true, false},
                 {false, false, false, false, true},
                 {false, true, false, false, true}};
    for (auto& c : cases) {
        // The same button goes through the rows in turn, so each row also checks that the previous
        // row's image is hidden again.
        b->setEnabled(c.enabled);
        if (c.selected) b->selected();
        else b->unselected();
        EXPECT_EQ(b->getNormalImage()->isVisible(), c.normal);
        EXPECT_EQ(b->getSelectedImage()->isVisible(), c.sel);
        EXPECT_EQ(b->getDisabledImage()->isVisible(), c.disabled);
    }
    // Without a disabled image a disabled button shows its normal one.
    MenuButton* plain = MenuButton::create(box(80, 40), nullptr, nullptr, nullptr);
    plain->setEnabled(false);
    EXPECT_TRUE(plain->getNormalImage()->isVisible());
    // Fading the button fades its images.
    b->setOpacity(100);
    EXPECT_EQ(b->getNormalImage()->getDisplayedOpacity(), 100);
}

TEST_F(MenuTest, CallbackMayRemoveTheMenu) {
    // Declared before the callback, which captures it by reference, and set once the menu exists.
    Menu* m = nullptr;
    int taps = 0;
    auto* b = MenuButton::create(box(100, 50), nullptr, nullptr, [&](Node*) {
        ++taps;
        // This takes the menu off the scene while the menu is still handling the touch that called
        // it, so the dispatch has to survive it.
        m->removeFromParent();
    });
    b->setPosition(200, 200);
    m = Menu::create(b);
    scene->addChild(m);
    step();
    tap({200, 200});
    step();
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    tap({200, 200});
    EXPECT_EQ(taps, 1);
}

TEST_F(MenuTest, ButtonRemovedWhilePressedIsNotActivated) {
    int taps = 0;
    MenuButton* b = button({200, 200}, &taps);
    Menu* m = Menu::create(b);
    scene->addChild(m);
    step();
    touch(TouchPhase::BEGAN, {200, 200});
    EXPECT_EQ(m->getSelectedItem(), b);
    b->removeFromParent();
    step(); // the button is freed here
    // b is a dangling pointer from here on. The menu must have dropped its pressed item too, or
    // these touches would reach freed memory.
    touch(TouchPhase::MOVED, {205, 200});
    touch(TouchPhase::ENDED, {205, 200});
    EXPECT_EQ(taps, 0);
    EXPECT_FALSE(m->isTracking());
}

TEST_F(MenuTest, AlignItemsCentresTheRowOrColumn) {
    int t = 0;
    MenuButton* a = button({0, 0}, &t);
    MenuButton* b = button({0, 0}, &t);
    Menu* m = Menu::create(a, b);
    // Two widths of 100 and a gap of 10 make 210, from -105 to 105, which puts the centres at -55
    // and 55.
    m->alignItemsHorizontally(10);
    EXPECT_EQ(a->getPosition(), Vec2(-55, 0));
    EXPECT_EQ(b->getPosition(), Vec2(55, 0));
    // Two heights of 50 and the gap make 110, from 55 down to -55. The first item goes on top, at
    // 55 - 25 = 30.
    m->alignItemsVertically(10);
    EXPECT_EQ(a->getPosition(), Vec2(0, 30));
    EXPECT_EQ(b->getPosition(), Vec2(0, -30));
    EXPECT_EQ(m->getPosition(), Vec2(0, 0));
}

TEST_F(MenuTest, ToggleCyclesThroughItsItems) {
    std::vector<unsigned> seen;
    MenuToggle* toggle = nullptr;
    MenuButton* on = MenuButton::create(box(60, 60), nullptr, nullptr, nullptr);
    MenuButton* off = MenuButton::create(box(80, 70), nullptr, nullptr, nullptr);
    // The callback reads the index when it is called, so a first entry of 1 shows that the toggle
    // switches before it notifies.
    toggle = MenuToggle::createWithCallback([&](Node* s) { seen.push_back(static_cast<MenuToggle*>(s)->getSelectedIndex()); }, on, off);
    toggle->setPosition(300, 300);
    scene->addChild(Menu::create(toggle));
    step();
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(toggle->getContentSize(), Size(60, 60));
    EXPECT_EQ(on->getParent(), toggle);
    tap({300, 300});
    tap({300, 300});
    tap({300, 300});
    EXPECT_EQ(seen, (std::vector<unsigned>{1, 0, 1}));
    EXPECT_EQ(off->getParent(), toggle);
    // The item not shown has no parent, yet it is selected again below, so the toggle must keep it
    // alive itself.
    EXPECT_EQ(on->getParent(), nullptr);
    EXPECT_EQ(toggle->getContentSize(), Size(80, 70));

    // Selecting from code runs no callback: seen still has three entries at the end.
    toggle->setSelectedIndex(0);
    EXPECT_EQ(toggle->getSelectedItem(), on);
    toggle->setSelectedIndex(5); // ignored
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);

    touch(TouchPhase::BEGAN, {300, 300});
    // The press is passed on to the item being shown.
    EXPECT_TRUE(on->isSelected());
    touch(TouchPhase::CANCELLED, {300, 300});
    EXPECT_FALSE(on->isSelected());

    toggle->setEnabled(false);
    toggle->activate();
    EXPECT_EQ(seen.size(), 3u);
    // Disabling reaches the item that is not shown as well.
    EXPECT_FALSE(off->isEnabled());
}

} // namespace
