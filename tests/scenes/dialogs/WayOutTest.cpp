// Every way out of the game that a dialog offers (the rating page, the share sheet, a promoted
// app), with the children's category on and off. On: the tap opens the parental gate and nothing
// else; a closed gate leaves the dialog as it was, usable; a passed gate lets the way out go,
// with its event. Off: the way out goes at once, as in the plain game, and no gate shows.
#include <algorithm>
#include <functional>

#include "Classes/dialogs/TKB0700_DialogExit.h"
#include "Classes/dialogs/TKB0700_DialogExitAds.h"
#include "Classes/dialogs/TKB0700_DialogInfoAwal.h"
#include "Classes/dialogs/TKB0700_DialogParentalGate.h"
#include "Classes/dialogs/TKB0700_DialogRating.h"
#include "Classes/shell/KidsCategory.h"
#include "DialogFixture.h"
#include "scenes/harness/GateKeys.h"

using namespace dialogtest;

namespace {

// Host methods that take the user out of the game.
const char* const kWayOutMethods[] = {"showRate", "shareText", "openURL", "openOtherApp", "showMore"};

class WayOutTest : public DialogTest {
protected:
    static TKB0700_DialogParentalGate* gate() { return scenes::openGate(); }
    // Answers the open gate's challenge in order, once it takes digits.
    void passGate() {
        TKB0700_DialogParentalGate* g = gate();
        ASSERT_NE(g, nullptr);
        ASSERT_TRUE(until([g] { return scenes::gateTakesDigits(g); }, 2));
        const int c[3] = {g->challenge[0], g->challenge[1], g->challenge[2]};
        for (int d : c) tapButton(scenes::gateDigitKey(g, d));
    }
    // Host calls that left the game since the last look (the desktop host's rating page and share
    // sheet are a browser page: those add an "openURL" of their own).
    static std::vector<std::string> waysOut() {
        std::vector<std::string> out;
        for (auto& r : zelto::host::HostCallLog::take())
            for (const char* m : kWayOutMethods)
                if (r.method == m) out.push_back(r.method);
        return out;
    }
    void settle() {
        seconds(0.6f);
        records();
        events();
        zelto::host::HostCallLog::clear();
    }
};

struct Row {
    const char* name;
    DIALOG_ID dialog;
    std::function<void(WayOutTest&)> prepare; // stored values that choose the dialog's kind
    std::function<void(ZeltoDialog*)> act;    // the child's tap
    const char* method;                       // the host call of the way out
    const char* event;                        // its analytics event
    bool dialogStays;                         // the dialog is still open after the way out
};

void tapStar(int i) {
    eng::EventDispatcher::instance().dispatchTouch(eng::TouchPhase::BEGAN, 1, eng::Vec2(336 + 88 * i, 383));
    eng::EventDispatcher::instance().dispatchTouch(eng::TouchPhase::ENDED, 1, eng::Vec2(336 + 88 * i, 383));
}

void launches(int usage) {
    while (ZeltoUserData::LoadIntData("USAGE", 0) < usage) FeedbackSystem::init();
}

const Row kRows[] = {
    {"exit dialog's review button", DLG_EXIT, [](WayOutTest&) {},
     [](ZeltoDialog* d) { static_cast<TKB0700_DialogExit*>(d)->btnReview->activate(); }, "showRate",
     "v4_open_review", true},
    {"review invitation's review button", DLG_INFO_AWAL, [](WayOutTest&) { launches(5); },
     [](ZeltoDialog* d) { static_cast<TKB0700_DialogInfoAwal*>(d)->btnAction->activate(); }, "showRate",
     "v4_open_review", false},
    {"share invitation's share button", DLG_INFO_AWAL,
     [](WayOutTest&) {
         ZeltoUserData::SaveBoolData("review", true);
         launches(10);
     },
     [](ZeltoDialog* d) { static_cast<TKB0700_DialogInfoAwal*>(d)->btnAction->activate(); }, "shareText",
     "v4_share_app", false},
    {"rating dialog's store step (four stars)", DLG_RATING, [](WayOutTest&) {}, [](ZeltoDialog*) { tapStar(3); },
     "showRate", "v4_rate_inside_app", false},
    {"rating dialog's store step (five stars)", DLG_RATING, [](WayOutTest&) {}, [](ZeltoDialog*) { tapStar(4); },
     "showRate", "v4_rate_inside_app", false},
    {"promotion's open button", DLG_EXIT_ADS, [](WayOutTest&) {},
     [](ZeltoDialog* d) { static_cast<TKB0700_DialogExitAds*>(d)->btnOpen->activate(); }, "openURL",
     "v4_clicked_exit_ad", true},
};

bool hasEvent(const std::vector<zelto::desktop::AnalyticsRecord>& rs, const std::string& name) {
    for (auto& r : rs)
        if (r.event == name) return true;
    return false;
}

} // namespace

TEST_F(WayOutTest, WithTheCategoryOffEveryWayOutGoesAtOnceWithoutAGate) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        KidsCategory::setEnabled(false);
        row.prepare(*this);
        ZeltoGUI::showDialog(mainLayer, row.dialog, true, false);
        auto* d = dynamic_cast<ZeltoDialog*>(ZeltoGUI::_currDialog.get());
        ASSERT_NE(d, nullptr);
        settle();
        row.act(d);
        bool gateSeen = false;
        std::vector<std::string> out;
        until([&] {
            gateSeen |= gate() != nullptr;
            for (auto& m : waysOut()) out.push_back(m);
            return !out.empty();
        }, 2);
        EXPECT_EQ(std::count(out.begin(), out.end(), row.method), 1);
        EXPECT_FALSE(gateSeen);
        EXPECT_TRUE(hasEvent(events(), row.event));
        seconds(0.5f);
        EXPECT_EQ(ZeltoGUI::CURR_DIALOG, row.dialogStays ? row.dialog : DLG_NONE);
        ZeltoGUI::resetState();
        mainLayer->removeAllChildren();
        FeedbackSystem::INFO_SHOWED = false;
    }
}

TEST_F(WayOutTest, WithTheCategoryOnEveryWayOutWaitsForThePassedGate) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        KidsCategory::setEnabled(true);
        row.prepare(*this);
        auto openDialog = [&] {
            ZeltoGUI::showDialog(mainLayer, row.dialog, true, false);
            auto* d = dynamic_cast<ZeltoDialog*>(ZeltoGUI::_currDialog.get());
            settle();
            return d;
        };
        ZeltoDialog* d = openDialog();
        ASSERT_NE(d, nullptr);

        // The tap opens the gate and nothing else.
        row.act(d);
        ASSERT_TRUE(until([] { return gate() != nullptr; }, 2));
        seconds(0.6f);
        EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_PARENTAL_GATE);
        EXPECT_TRUE(waysOut().empty());
        auto evs = events();
        if (std::string(row.event) != "v4_rate_inside_app") {
            EXPECT_FALSE(hasEvent(evs, row.event));
        }
        if (row.dialogStays) {
            // The dialog under the gate takes no tap: a second tap opens nothing more.
            row.act(d);
            frames(2);
            EXPECT_TRUE(waysOut().empty());
        }

        // Closed: the child is back where it was, with nothing opened.
        backKey();
        seconds(0.7f);
        EXPECT_EQ(gate(), nullptr);
        EXPECT_TRUE(waysOut().empty());
        if (row.dialog == DLG_RATING) {
            EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);
            d = openDialog();
            ASSERT_NE(d, nullptr);
        } else {
            EXPECT_EQ(ZeltoGUI::CURR_DIALOG, row.dialog);
            EXPECT_FALSE(d->frozen);
            EXPECT_FALSE(d->isClosing());
        }
        EXPECT_FALSE(hasEvent(events(), "v4_open_review"));

        // Passed: the way out goes, once.
        row.act(d);
        ASSERT_TRUE(until([] { return gate() != nullptr; }, 2));
        EXPECT_TRUE(waysOut().empty());
        passGate();
        std::vector<std::string> out;
        until([&] {
            for (auto& m : waysOut()) out.push_back(m);
            return !out.empty();
        }, 2);
        EXPECT_EQ(std::count(out.begin(), out.end(), row.method), 1);
        EXPECT_TRUE(hasEvent(events(), row.event));
        seconds(0.7f);
        EXPECT_TRUE(waysOut().empty());
        EXPECT_EQ(ZeltoGUI::CURR_DIALOG, row.dialogStays ? row.dialog : DLG_NONE);
        if (row.dialogStays) {
            EXPECT_FALSE(d->frozen);
        }
        ZeltoGUI::resetState();
        mainLayer->removeAllChildren();
        FeedbackSystem::INFO_SHOWED = false;
    }
}

// The gate over the exit dialog, closed: the exit dialog keeps its panel music; the scene's music
// comes back only when the exit dialog itself closes.
TEST_F(WayOutTest, TheGateOverADialogHandsTheSoundBackToThatDialog) {
    KidsCategory::setEnabled(true);
    ZeltoAudio::playBackgroundMusic("sfx/uix/ux_music_theme", true);
    auto musicPlays = [] { return eng::AudioEngine::getState(ZeltoAudio::_musicId) == eng::AudioEngine::State::PLAYING; };
    ASSERT_TRUE(musicPlays());
    ZeltoGUI::showDialog(mainLayer, DLG_EXIT, true, false);
    auto* d = dynamic_cast<TKB0700_DialogExit*>(ZeltoGUI::_currDialog.get());
    ASSERT_NE(d, nullptr);
    settle();
    EXPECT_FALSE(musicPlays());
    tapButton(d->btnReview);
    ASSERT_TRUE(until([] { return gate() != nullptr; }, 2));
    seconds(0.6f);
    backKey();
    seconds(0.7f);
    ASSERT_EQ(ZeltoGUI::CURR_DIALOG, DLG_EXIT);
    EXPECT_FALSE(musicPlays()) << "the exit dialog is still open";
    EXPECT_NE(ZeltoGUI::sThemeDialog, -1) << "its panel music plays again";
    tapButton(d->btnClose);
    seconds(0.7f);
    EXPECT_EQ(ZeltoGUI::CURR_DIALOG, DLG_NONE);
    EXPECT_TRUE(musicPlays());
}
