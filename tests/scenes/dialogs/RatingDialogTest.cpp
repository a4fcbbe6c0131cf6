/*
 * Exercises the star rating dialog: which star a touch hits, what a rating sets off, and when
 * input is refused. A tap stores the rating in the static STAR_COUNT and freezes the dialog; about
 * a second later three stars lead to the feedback form, while four close the dialog and then open
 * the rating page. Because STAR_COUNT outlives the dialog, tests can read it after the closing.
 * Timing is checked by stepping frames at 60 per second to either side of a limit.
 */
#include "Classes/shell/KidsCategory.h"
#include "Classes/dialogs/TKB0700_DialogRating.h"
#include "DialogFixture.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"
#include "skeleton/node/SkeletonAnimation.h"

using namespace dialogtest;

namespace {

class RatingTest : public DialogTest {
protected:
    // Waits 0.3 s because touches are ignored for the first 0.25 s, then empties the logs so that
    // a test sees only what its own input causes.
    TKB0700_DialogRating* openRating() {
        auto* d = open<TKB0700_DialogRating>(DLG_RATING);
        EXPECT_NE(d, nullptr);
        seconds(0.3f);
        records();
        events();
        zelto::host::HostCallLog::clear();
        return d;
    }
    // The centre of star i (stars are 70 x 70, 88 apart, the first centred at x 336).
    static eng::Vec2 star(int i) { return eng::Vec2(336 + 88 * i, 383); }
};

} // namespace

// Reach is the straight distance to the star's rectangle, with 10 itself included: y 428 is 428 -
// 418 = 10 away and hits, 429 misses. The corner cases rule out a plain box test: (379, 427) is
// under 10 on both axes but about 12.04 away, so it finds nothing. At equal distance the left star
// wins.
TEST_F(RatingTest, TouchFindsTheStarWithinTenPoints) {
    struct Case {
        const char* name;
        eng::Vec2 at;
        int star;  // -1: none
    };
    // Star 0 spans x 301 ... 371, star 1 x 389 ... 459; y 348 ... 418.
    const Case cases[] = {
        {"centre of the first", star(0), 0},
        {"centre of the fifth", star(4), 4},
        {"2 right of the first", {373, 383}, 0},
        {"9 from both: the left one", {380, 383}, 0},
        {"3 left of the second", {386, 383}, 1},
        {"10 above the first", {336, 428}, 0},
        {"11 above the first", {336, 429}, -1},
        {"diagonal corner within 10", {376, 424}, 0},    // 5 and 6 from the corner
        {"diagonal corner beyond 10", {379, 427}, -1},   // 8 and 9 from the corner
        {"far left", {200, 383}, -1},
    };
    auto* d = openRating();
    ASSERT_NE(d, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(d->starAt(c.at), c.star);
    }
}

TEST_F(RatingTest, StarsSoundAndRememberTheRating) {
    struct Case {
        int star;
        const char* sound;
    };
    const Case cases[] = {{0, "sfx/bubble_pop2"}, {1, "sfx/bubbling"}, {2, "sfx/bubbling"}, {4, "sfx/bubbling"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.star);
        auto* d = openRating();
        ASSERT_NE(d, nullptr);
        tap(star(c.star));
        EXPECT_EQ(TKB0700_DialogFeedback::STAR_COUNT, c.star + 1);
        EXPECT_EQ(played(), std::vector<std::string>{c.sound});
        int shown = 0;
        // Each visible star adds 1, so a tap on star 2 must give 3.
        for (auto& s : d->stars) shown += s.first->isVisible();
        EXPECT_EQ(shown, c.star + 1);
        EXPECT_TRUE(d->frozen);
        EXPECT_FALSE(d->buttonMenu->isEnabled());
        // Lets the step that follows one second after the tap run before the dialog is torn down
        // by hand for the next case.
        seconds(1.8f);
        ZeltoGUI::resetState();
        mainLayer->removeAllChildren();
        ZeltoGUI::CURR_DIALOG = DLG_NONE;
        eng::EventDispatcher::instance().setEnabled(true);
    }
}

TEST_F(RatingTest, ThreeStarsOpenTheFeedbackFormAfterOneSecond) {
    auto* d = openRating();
    ASSERT_NE(d, nullptr);
    tap(star(2));
    // While the rating is processed neither the close button nor the back key acts.
    frames(30);
    backKey();
    tapButton(d->btnClose);
    // Calling the callback directly bypasses the disabled menu, so the callback itself has to
    // refuse.
    d->ButtonCloseCallback(d->btnClose);
    EXPECT_FALSE(d->isClosing());
    EXPECT_TRUE(events().empty());
    // 30 + 29 = 59 frames, just short of one second; the two after that make 61 and cross it.
    frames(29);
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_RATING);
    frames(2);  // 1.0 s after the tap
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_FEEDBACK);
    auto* form = dynamic_cast<TKB0700_DialogFeedback*>(ZeltoGUI::_currDialog.get());
    ASSERT_NE(form, nullptr);
    auto evs = events();
    const auto* rate = findEvent(evs, "v4_rate_inside_app");
    ASSERT_NE(rate, nullptr);
    ASSERT_EQ(rate->params.size(), 3u);
    EXPECT_EQ(rate->params[0].first, "rate_star");
    EXPECT_EQ(std::get<int>(rate->params[0].second), 3);
    EXPECT_EQ(rate->params[1].first, "action_trigger");
    EXPECT_EQ(std::get<std::string>(rate->params[1].second), "dialog_rate_inside_app");
    EXPECT_EQ(rate->params[2].first, "item_category");
    EXPECT_EQ(std::get<std::string>(rate->params[2].second), "action");
    frames(2);
    // The rating dialog is gone; only the form is on the main layer.
    int dialogs = 0;
    // Dialogs sit one level down, inside a holder node on the main layer, hence the nested loops.
    for (eng::Node* holder : mainLayer->getChildren())
        for (eng::Node* n : holder->getChildren()) {
            dialogs += dynamic_cast<ZeltoDialog*>(n) != nullptr;
            EXPECT_EQ(dynamic_cast<TKB0700_DialogRating*>(n), nullptr);
        }
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(hostCalls("showRate").empty());
}

TEST_F(RatingTest, FourStarsCloseThenOpenTheRatingPage) {
    KidsCategory::setEnabled(false); // the plain game: every way out goes at once
    auto* d = openRating();
    ASSERT_NE(d, nullptr);
    tap(star(3));
    frames(61);
    EXPECT_TRUE(d->isClosing());
    EXPECT_EQ(TKB0700_DialogFeedback::STAR_COUNT, 4);
    // The page opens once the close has finished.
    EXPECT_TRUE(hostCalls("showRate").empty());
    seconds(0.2f);
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);
    EXPECT_EQ(hostCalls("showRate").size(), 1u);
    seconds(1.0f);
    // The previous read emptied the log, so this shows that the page is not opened a second time.
    EXPECT_TRUE(hostCalls("showRate").empty());
}

TEST_F(RatingTest, CloseWithoutAStarChangesNothing) {
    // A nonzero start lets the test notice a reset to 0 as well as a new rating.
    TKB0700_DialogFeedback::STAR_COUNT = 5;
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "back key" : "close button");
        auto* d = openRating();
        ASSERT_NE(d, nullptr);
        if (byKey) backKey();
        else tapButton(d->btnClose);
        EXPECT_TRUE(d->isClosing());
        EXPECT_TRUE(contains(played(), "sfx/touch"));
        seconds(0.7f);
        EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);
        EXPECT_EQ(TKB0700_DialogFeedback::STAR_COUNT, 5);
        EXPECT_EQ(findEvent(events(), "v4_rate_inside_app"), nullptr);
    }
}

TEST_F(RatingTest, BackKeyIgnoredWhileAMessageShows) {
    auto* d = openRating();
    ASSERT_NE(d, nullptr);
    ZeltoGUI::showMessageOverlay("", "note", 0);
    // The handler is called directly, so the refusal must come from the dialog and not from key
    // dispatch. The same call succeeds once the overlay is hidden.
    d->onKeyReleased(eng::KeyCode::KEY_BACK, nullptr);
    EXPECT_FALSE(d->isClosing());
    ZeltoGUI::hideMessageOverlay();
    d->onKeyReleased(eng::KeyCode::KEY_BACK, nullptr);
    EXPECT_TRUE(d->isClosing());
}

TEST_F(RatingTest, TouchesIgnoredWhileOpening) {
    // Uses open() because openRating() would already wait past the 0.25 s limit. 14 frames are
    // still inside it, 16 make about 0.27 s.
    auto* d = open<TKB0700_DialogRating>(DLG_RATING);
    ASSERT_NE(d, nullptr);
    frames(14);  // 0.23 s
    tap(star(4));
    EXPECT_EQ(TKB0700_DialogFeedback::STAR_COUNT, 0);
    frames(2);  // past 0.25 s
    tap(star(4));
    EXPECT_EQ(TKB0700_DialogFeedback::STAR_COUNT, 5);
}

TEST_F(RatingTest, MascotTalksWhenTapped) {
    auto* d = openRating();
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->mascot, nullptr);
    ASSERT_FALSE(d->mascot->isEmpty());
    if (d->mascot->getTag() != 1) seconds(0.6f);  // a random talk may be under way
    ASSERT_EQ(d->mascot->getTag(), 1);
    records();
    // The bounds are relative to the mascot, so its position is added to get a point to touch.
    eng::Rect b = d->mascot->getSkeletonBounds();
    eng::Vec2 inside(d->mascot->getPositionX() + b.midX(), d->mascot->getPositionY() + b.midY());
    tap(inside);
    EXPECT_EQ(d->mascot->getTag(), 99);
    EXPECT_TRUE(contains(played(), "sfx/char/Diza_Benar"));
    // A second tap while talking does nothing.
    tap(inside);
    EXPECT_TRUE(played().empty());
    seconds(0.6f);  // the talk lasts 0.5 s
    EXPECT_EQ(d->mascot->getTag(), 1);
    // The tap that made the mascot talk must not count as a rating.
    EXPECT_EQ(TKB0700_DialogFeedback::STAR_COUNT, 0);
}
