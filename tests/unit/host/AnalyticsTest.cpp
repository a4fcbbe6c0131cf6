/*
 * Drives the static analytics calls the way the game does and checks what arrives at an installed
 * desktop host, both as records taken from memory and as lines in a JSON file. Parameters pile up
 * in shared state until the next logEvent, logScreen or logGame sends them along with its event,
 * so the order of calls decides which event carries them. The current screen name is shared as
 * well and is put back before a test or case relies on it.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <functional>

#include "Classes/host/ZeltoAnalytics.h"
#include "HostTestSupport.h"
#include "engine/storage/UserDefault.h"

using namespace hosttest;
using zelto::desktop::AnalyticsRecord;

namespace {

// Turns a record into comparable strings: the event name first, then one entry per parameter in
// its stored order. Integers get an "int:" tag, so the number 4 ("rate_star=int:4") cannot pass
// for the text "4" ("rate_star=4"). A value that is neither int nor string would make std::get
// throw and fail the test.
std::vector<std::string> flatten(const AnalyticsRecord& r) {
    std::vector<std::string> out{r.event};
    for (auto& [k, v] : r.params) {
        if (const int* i = std::get_if<int>(&v)) out.push_back(k + "=int:" + std::to_string(*i));
        else out.push_back(k + "=" + std::get<std::string>(v));
    }
    return out;
}

class AnalyticsTest : public ::testing::Test {
protected:
    // The screen name is a static that outlives a test, so it is set here again; several expected
    // values below contain "scn_menu_v4".
    void SetUp() override {
        host = installHost(dir);
        AnalyticsScreen::CURRENT_SCREEN = "scn_menu_v4";
    }
    // The back end is global, so it is taken out here to keep later tests from reaching this
    // test's host.
    void TearDown() override { zelto::host::setHostBackend(nullptr); }
    ScratchDir dir;
    zelto::desktop::DesktopHost* host = nullptr;
};

// What the game sends, in call order, and what reaches the host: the event with the "v4_" prefix
// and every parameter added since the previous event, duplicates included, in order.
TEST_F(AnalyticsTest, TheGamesEventsReachTheHostWithPrefixAndOrderedParameters) {
    using A = ZeltoAnalytics;
    struct Case {
        const char* when;
        std::function<void()> send;
        // One inner list per event. A case may send several, as the exit dialog does with its
        // review and exit events.
        std::vector<std::vector<std::string>> events;  // event name, then "key=value" parameters
    };
    const Case cases[] = {
        {"a scene is built", [] { A::logScreen("scn_step_1_rakit_robot_v4"); },
         {{"v4_scn_step_1_rakit_robot_v4", "item_category=screen"}}},
        {"first launch language",
         [] {
             A::addParameter("new_language", "en");
             A::addParameter(AnalyticsParam::ACTION_TRIGGER, "first_time_launch_");
             // The same key is added twice on purpose: both values must arrive, in this order,
             // rather than the second replacing the first.
             A::addParameter(AnalyticsParam::ACTION_TRIGGER, AnalyticsScreen::CURRENT_SCREEN);
             A::addParameter(AnalyticsParam::ITEM_CATEGORY, AnalyticsCategory::CATEGORY_ACTION);
             A::logEvent(AnalyticsEvent::SET_LANGUAGE);
         },
         {{"v4_set_language", "new_language=en", "action_trigger=first_time_launch_", "action_trigger=scn_menu_v4",
           "item_category=action"}}},
        {"settings language button",
         [] {
             A::addParameter("new_language", "id");
             A::addParameter("action_trigger", "button_language");
             A::addParameter("action_trigger", AnalyticsScreen::CURRENT_SCREEN);
             A::addParameter("item_category", "action");
             A::logEvent("set_language");
         },
         {{"v4_set_language", "new_language=id", "action_trigger=button_language", "action_trigger=scn_menu_v4",
           "item_category=action"}}},
        {"settings music button",
         [] {
             A::addParameter("action_trigger", "button_music_off");
             A::addParameter("item_category", "action");
             A::logEvent("set_music_app");
         },
         {{"v4_set_music_app", "action_trigger=button_music_off", "item_category=action"}}},
        {"exit dialog review then exit",
         [] {
             A::addParameter("action_trigger", AnalyticsScreen::DIALOG_EXIT);
             A::logEvent(AnalyticsEvent::OPEN_REVIEW);
             // The trigger is added again because the first logEvent used up the pending
             // parameters; without this line v4_exit_app would arrive with none.
             A::addParameter("action_trigger", AnalyticsScreen::DIALOG_EXIT);
             A::logEvent(AnalyticsEvent::EXIT_APP);
         },
         {{"v4_open_review", "action_trigger=dialog_exit"}, {"v4_exit_app", "action_trigger=dialog_exit"}}},
        {"exit dialog with ads",
         [] {
             A::addParameter("action_trigger", AnalyticsScreen::DIALOG_EXIT_ADS);
             A::logEvent(AnalyticsEvent::CLICKED_EXIT_AD);
         },
         {{"v4_clicked_exit_ad", "action_trigger=dialog_exit_ads"}}},
        {"share invitation",
         [] {
             A::addParameter("action_trigger", AnalyticsScreen::CURRENT_SCREEN);
             A::logEvent(AnalyticsEvent::SHARE_APP);
         },
         {{"v4_share_app", "action_trigger=scn_menu_v4"}}},
        {"rating dialog",
         [] {
             // Passed as an int and expected to stay one on the way to the host, hence "int:4"
             // below.
             A::addParameter("rate_star", 4);
             A::addParameter("action_trigger", AnalyticsScreen::CURRENT_SCREEN);
             A::addParameter("item_category", "action");
             A::logEvent("rate_inside_app");
         },
         {{"v4_rate_inside_app", "rate_star=int:4", "action_trigger=scn_menu_v4", "item_category=action"}}},
        {"star result parameters ride on the next event",
         [] {
             // No logEvent follows these three, so they wait and go out with the logScreen call,
             // ahead of the item_category that logScreen adds itself.
             A::addParameter(AnalyticsParam::XP_NEW, 3);
             A::addParameter(AnalyticsParam::XP_COUNT, 120);
             A::addParameter("level", 2);
             A::logScreen("dialog_result");
         },
         {{"v4_dialog_result", "xp_new=int:3", "xp_count=int:120", "level=int:2", "item_category=screen"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        // The first and last cases call logScreen, which changes the current screen, so it is
        // restored before each case.
        AnalyticsScreen::CURRENT_SCREEN = "scn_menu_v4";
        c.send();
        std::vector<std::vector<std::string>> got;
        // Taking the records must also empty the host's list, since the result is compared with
        // this case's events alone.
        for (auto& r : host->takeAnalytics()) got.push_back(flatten(r));
        EXPECT_EQ(got, c.events);
    }
}

TEST_F(AnalyticsTest, LogScreenRemembersTheScreenAndEventsGoToTheJsonLinesFile) {
    host->setNetworkUp(false);  // offline: buffering is the host's business, events still go
    EXPECT_EQ(AnalyticsScreen::CURRENT_SCREEN, "scn_menu_v4");
    ZeltoAnalytics::logScreen("scn_settings");
    EXPECT_EQ(AnalyticsScreen::CURRENT_SCREEN, "scn_settings");
    // Quotes need escaping in JSON and \xC3\xBC is one two-byte UTF-8 character; both must survive
    // the round trip through the file.
    ZeltoAnalytics::addParameter("action_trigger", "a \"quoted\" \xC3\xBC");
    ZeltoAnalytics::addParameter("action_trigger", "b");
    ZeltoAnalytics::addParameter("rate_star", -2);
    ZeltoAnalytics::logEvent("rate_inside_app");

    std::string text = readFile(dir.file("analytics.jsonl"));
    std::vector<std::string> lines;
    // Collects only text that ends in a newline: "a\nb" would give one line, "a". The count of 2
    // below therefore also proves that the last record was finished with a newline.
    for (size_t p = 0, e; (e = text.find('\n', p)) != std::string::npos; p = e + 1) lines.push_back(text.substr(p, e - p));
    ASSERT_EQ(lines.size(), 2u) << text;
    rapidjson::Document d;
    d.Parse(lines[1].c_str());
    ASSERT_FALSE(d.HasParseError()) << lines[1];
    EXPECT_STREQ(d["event"].GetString(), "v4_rate_inside_app");
    const auto& params = d["params"];
    ASSERT_EQ(params.Size(), 3u);
    // Parameters are stored as an array of [key, value] pairs, which keeps order and repeated
    // keys; here action_trigger occurs at index 0 and 1.
    EXPECT_STREQ(params[0][0].GetString(), "action_trigger");
    EXPECT_STREQ(params[0][1].GetString(), "a \"quoted\" \xC3\xBC");
    EXPECT_STREQ(params[1][1].GetString(), "b");
    EXPECT_EQ(params[2][1].GetInt(), -2);
}

TEST_F(AnalyticsTest, LogGameOnlyOnceUsesTheUserDefaultsStore) {
    // The old instance is dropped before the path changes, so the once-only marks are kept in this
    // test's scratch folder and not in a store another test has opened.
    eng::UserDefault::destroyInstance();
    eng::UserDefault::setStorePath(dir.file("ud.sqlite"));
    // With true, an event goes out once per event and item: the second robot_3 is held back, while
    // robot_4 has its own mark. With false the mark is ignored, so robot_3 is sent again and the
    // result is r3, r4, r3.
    ZeltoAnalytics::logGame("finish_step", "robot_3", true);
    ZeltoAnalytics::logGame("finish_step", "robot_3", true);
    ZeltoAnalytics::logGame("finish_step", "robot_4", true);
    ZeltoAnalytics::logGame("finish_step", "robot_3", false);
    std::vector<std::vector<std::string>> got;
    for (auto& r : host->takeAnalytics()) got.push_back(flatten(r));
    const std::vector<std::string> r3{"v4_finish_step", "item_category=game", "item_name=robot_3"};
    const std::vector<std::string> r4{"v4_finish_step", "item_category=game", "item_name=robot_4"};
    EXPECT_EQ(got, (std::vector<std::vector<std::string>>{r3, r4, r3}));
    // The mark is a bool under the event name and item name joined by an underscore.
    EXPECT_TRUE(eng::UserDefault::getInstance()->getBoolForKey("finish_step_robot_3", false));
    eng::UserDefault::destroyInstance();
}

} // namespace
