// Input over open dialogs, delivered through the event dispatcher: the back key over a message
// overlay that sits on a dialog, system-cancelled touches, and touches while a dialog is frozen.
#include "Classes/dialogs/TKB0700_DialogRating.h"
#include "DialogFixture.h"
#include "engine/events/EventListener.h"

using namespace dialogtest;

namespace {

class DialogInputTest : public DialogTest {
protected:
    template <class T> T* openOpened(DIALOG_ID id) {
        auto* d = open<T>(id);
        EXPECT_NE(d, nullptr);
        seconds(0.3f); // past the opening
        records();
        events();
        zelto::host::HostCallLog::clear();
        return d;
    }
    static eng::Vec2 star(int i) { return eng::Vec2(336 + 88 * i, 383); }

    // A touch listener on a node below the dialogs, as a scene's own listener would be.
    int sceneTouches = 0;
    void listenBelow() {
        auto* below = eng::Node::create();
        mainLayer->addChild(below, 0);
        auto* l = eng::EventListenerTouchOneByOne::create();
        l->setSwallowTouches(true);
        l->onTouchBegan = [this](eng::Touch*, eng::Event*) {
            ++sceneTouches;
            return true;
        };
        eng::EventDispatcher::instance().addEventListenerWithSceneGraphPriority(l, below);
    }
};

} // namespace

TEST_F(DialogInputTest, TheFirstBackKeyOverAMessageRemovesOnlyTheMessage) {
    // The rating dialog and the feedback form (whose typed text must survive the first press).
    for (DIALOG_ID id : {DLG_RATING, DLG_FEEDBACK}) {
        SCOPED_TRACE(id);
        ZeltoDialog* d = id == DLG_RATING ? static_cast<ZeltoDialog*>(openOpened<TKB0700_DialogRating>(id))
                                          : static_cast<ZeltoDialog*>(openOpened<TKB0700_DialogFeedback>(id));
        ASSERT_NE(d, nullptr);
        auto* form = dynamic_cast<TKB0700_DialogFeedback*>(d);
        if (form) form->suggestionField->insertText("the robot arm sticks");
        ZeltoGUI::showMessageOverlay("", "note", 2.0f);
        frames(2);
        backKey();
        EXPECT_FALSE(ZeltoGUI::isMessageOverlayShown());
        EXPECT_FALSE(d->isClosing()) << "one press, one layer";
        EXPECT_EQ(ZeltoGUI::CURR_DIALOG, id);
        if (form) {
            EXPECT_EQ(form->suggestionField->getString(), "the robot arm sticks");
        }
        frames(2);
        backKey();
        EXPECT_TRUE(d->isClosing()) << "the second press closes the dialog";
        seconds(0.7f);
        EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);
    }
}

TEST_F(DialogInputTest, ACancelledTouchOverAStarChoosesNothing) {
    auto* d = openOpened<TKB0700_DialogRating>(DLG_RATING);
    ASSERT_NE(d, nullptr);
    touch(eng::TouchPhase::BEGAN, star(3));
    touch(eng::TouchPhase::CANCELLED, star(3));
    seconds(1.5f);
    EXPECT_EQ(TKB0700_DialogFeedback::STAR_COUNT, 0);
    EXPECT_FALSE(d->isClosing());
    EXPECT_TRUE(hostCalls("showRate").empty());
    EXPECT_EQ(findEvent(events(), "v4_rate_inside_app"), nullptr);
    // A real tap afterwards still chooses.
    tap(star(3));
    EXPECT_EQ(TKB0700_DialogFeedback::STAR_COUNT, 4);
}

TEST_F(DialogInputTest, AFrozenRatingDialogStillKeepsTouchesFromTheSceneBelow) {
    listenBelow();
    auto* d = openOpened<TKB0700_DialogRating>(DLG_RATING);
    ASSERT_NE(d, nullptr);
    tap(star(1)); // two stars: the dialog freezes for a second
    ASSERT_TRUE(d->frozen);
    tap(eng::Vec2(900, 100));
    tap(star(4));
    EXPECT_EQ(sceneTouches, 0);
    EXPECT_EQ(TKB0700_DialogFeedback::STAR_COUNT, 2) << "a touch during the freeze chooses nothing";
}
