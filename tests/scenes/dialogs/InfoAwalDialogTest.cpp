/*
 * Drives the dialog that invites the player to review or share, and checks the stored flags,
 * analytics events, host calls and closing that follow an answer. A typical test raises the stored
 * launch count, opens the dialog, drains what the opening logged, then answers by button or back
 * key, so the later checks see the answer's effects alone. Stored values and the static
 * INFO_SHOWED decide what is due, so tests that open the dialog repeatedly clear that static
 * between openings.
 */
#include "Classes/shell/KidsCategory.h"
#include "Classes/dialogs/TKB0700_DialogInfoAwal.h"
#include "DialogFixture.h"
#include "zelto_settings/BuildSettings.h"

using namespace dialogtest;

namespace {

class InvitationTest : public DialogTest {
protected:
    // Launches until the store's "USAGE" is `usage` (a fresh store starts at 0).
    void launchUntil(int usage) {
        while (ZeltoUserData::LoadIntData("USAGE", 0) < usage) FeedbackSystem::init();
    }
    // A failed EXPECT does not stop the test and the null pointer is still returned, so callers
    // assert on the result before using it.
    TKB0700_DialogInfoAwal* openInvitation() {
        auto* d = open<TKB0700_DialogInfoAwal>(DLG_INFO_AWAL);
        EXPECT_NE(d, nullptr);
        return d;
    }
    // The 0.6 s outlasts the half second in which the dialog ignores input. Reading the events
    // also empties them, which is why the result is dropped here.
    void settle() {
        seconds(0.6f);
        records();
        events();
        zelto::host::HostCallLog::clear();
    }
};

} // namespace

TEST_F(InvitationTest, AcceptingTheReviewStoresItAndOpensTheRatingPage) {
    KidsCategory::setEnabled(false); // the plain game: every way out goes at once
    launchUntil(5);
    auto* d = openInvitation();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->invitationType, FeedbackSystem::kReview);
    EXPECT_TRUE(FeedbackSystem::INFO_SHOWED);
    EXPECT_EQ(FeedbackSystem::getCurrentFeedbackType(), FeedbackSystem::kNone);  // once per run
    const auto* screen = findEvent(events(), "v4_dialog_review");
    EXPECT_NE(screen, nullptr);
    settle();

    tapButton(d->btnAction);
    auto evs = events();
    ASSERT_EQ(eventNames(evs), std::vector<std::string>{"v4_open_review"});
    ASSERT_EQ(evs[0].params.size(), 1u);
    EXPECT_EQ(evs[0].params[0].first, "action_trigger");
    EXPECT_EQ(std::get<std::string>(evs[0].params[0].second), "dialog_review");
    EXPECT_TRUE(ZeltoUserData::LoadBoolData("review", false));
    EXPECT_FALSE(ZeltoUserData::LoadBoolData("share", false));
    // A missing key would return the default of true, so this passes only if false was really
    // stored.
    EXPECT_FALSE(ZeltoUserData::LoadBoolData("infoAwal", true));
    EXPECT_EQ(hostCalls("showRate").size(), 1u);
    EXPECT_TRUE(d->isClosing());
    EXPECT_EQ(played().back(), "sfx/touch");
    seconds(0.3f);
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);
}

TEST_F(InvitationTest, AcceptingTheShareOpensTheShareSheet) {
    KidsCategory::setEnabled(false); // the plain game: every way out goes at once
    // With the review already stored, the tenth launch brings the share; otherwise the review
    // would be due again.
    ZeltoUserData::SaveBoolData("review", true);
    launchUntil(10);
    auto* d = openInvitation();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->invitationType, FeedbackSystem::kShare);
    EXPECT_NE(findEvent(events(), "v4_dialog_share"), nullptr);
    settle();
    tapButton(d->btnAction);
    EXPECT_EQ(eventNames(events()), std::vector<std::string>{"v4_share_app"});
    EXPECT_TRUE(ZeltoUserData::LoadBoolData("share", false));
    auto shares = hostCalls("shareText");
    ASSERT_EQ(shares.size(), 1u);
    ASSERT_EQ(shares[0].args.size(), 1u);
    EXPECT_EQ(std::get<std::string>(shares[0].args[0]),
              zelto::settings::storeWebUrl() + "/store/apps/details?id=com.example.robots");
}

TEST_F(InvitationTest, DecliningStoresNothingButTheCloseFlag) {
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "back key" : "no button");
        FeedbackSystem::INFO_SHOWED = false;
        // Set back to true so that the false expected below must come from this pass, not the one
        // before.
        ZeltoUserData::SaveBoolData("infoAwal", true);
        // On the second pass USAGE is already 5, so the loop ends at once and counts no further
        // launch.
        launchUntil(5);
        auto* d = openInvitation();
        ASSERT_NE(d, nullptr);
        settle();
        if (byKey) backKey();
        else tapButton(d->btnNo);
        EXPECT_TRUE(d->isClosing());
        EXPECT_TRUE(events().empty());
        EXPECT_TRUE(hostCalls("showRate").empty());
        EXPECT_FALSE(ZeltoUserData::LoadBoolData("review", false));
        EXPECT_FALSE(ZeltoUserData::LoadBoolData("infoAwal", true));
        seconds(0.7f);
        EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);
    }
}

TEST_F(InvitationTest, InputIgnoredForHalfASecond) {
    launchUntil(5);
    auto* d = openInvitation();
    ASSERT_NE(d, nullptr);
    seconds(0.25f);
    // The buttons are still fading in: neither a tap nor the back key acts.
    d->DefaultCb(d->btnAction);
    backKey();
    EXPECT_FALSE(d->isClosing());
    EXPECT_FALSE(ZeltoUserData::LoadBoolData("review", false));
    // 0.25 + 0.27 = 0.52 s, just past the half second.
    seconds(0.27f);
    EXPECT_FALSE(d->frozen);
    // The opening has brought everything in.
    EXPECT_EQ(d->btnAction->getOpacity(), 255);
    EXPECT_FLOAT_EQ(d->btnAction->getScale(), 1.0f);
    // The title's drop ends 0.65 s after the opening started.
    seconds(0.15f);
    // About 0.67 s have passed by now, so the title must rest at y 514.
    EXPECT_NEAR(d->title->getPositionY(), 384 + 130, 0.01);
    EXPECT_EQ(d->title->getOpacity(), 255);
}

TEST_F(InvitationTest, InvitationsOverTwentyLaunches) {
    KidsCategory::setEnabled(false); // the plain game: every way out goes at once
    // What the user does with each invitation: accept or decline.
    struct Launch {
        int usage;
        int invitation;  // expected
        bool accept;
    };
    // Rows must stay in ascending order of usage: only the row at `next` is compared with the
    // current launch.
    const Launch plan[] = {
        {5, FeedbackSystem::kReview, false},  // declined: comes back five launches later
        {10, FeedbackSystem::kReview, true},
        {15, FeedbackSystem::kShare, true},
        {20, FeedbackSystem::kNone, false},
    };
    size_t next = 0;
    for (int launch = 1; launch <= 20; ++launch) {
        eng::UserDefault::destroyInstance();  // a new run
        // The static outlives the simulated run, so it is cleared by hand; left true, it would
        // suppress the next invitation.
        FeedbackSystem::INFO_SHOWED = false;
        FeedbackSystem::init();
        int due = FeedbackSystem::getCurrentFeedbackType();
        if (next < std::size(plan) && plan[next].usage == launch) {
            SCOPED_TRACE(launch);
            EXPECT_EQ(due, plan[next].invitation);
            if (due != FeedbackSystem::kNone) {
                auto* d = openInvitation();
                ASSERT_NE(d, nullptr);
                EXPECT_EQ(d->invitationType, plan[next].invitation);
                settle();
                tapButton(plan[next].accept ? d->btnAction : d->btnNo);
                seconds(0.7f);
                EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);
                // Opening again in the same run is not due.
                EXPECT_EQ(FeedbackSystem::getCurrentFeedbackType(), FeedbackSystem::kNone);
            }
            // Advances for the launch 20 row too, where nothing is due, so that row counts as
            // checked.
            ++next;
        } else {
            EXPECT_EQ(due, FeedbackSystem::kNone) << "launch " << launch;
        }
    }
    // A plan row that was never reached would leave `next` below 4.
    EXPECT_EQ(next, std::size(plan));
}
