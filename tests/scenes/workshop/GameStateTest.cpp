// The game-wide reset: after a run through the game's scenes and dialogs, with every class-wide
// member of the game's headers then set away from its launch value, GameState::reset() brings
// each one back to the value its definition declares. The table below is checked against the
// headers, so a new static member without a row (and a reset) fails here.
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

#include "Classes/app/GameState.h"
#include "Classes/crossads/ZeltoCrossAds.h"
#include "Classes/crossads/ZeltoCrossAdsDialog.h"
#include "Classes/dialogs/TKB0700_DialogFeedback.h"
#include "Classes/dialogs/TKB0700_DialogResultBintang.h"
#include "Classes/gui/MessageOverlay.h"
#include "Classes/shell/KidsCategory.h"
#include "Classes/shell/ServiceAddress.h"
#include "Classes/workshop/TKB0700_SceneStep5Chip.h"
#include "engine/network/Downloader.h"
#include "scenes/workshop/SceneFixture.h"
#include "zelto_settings/BuildSettings.h"

namespace {

namespace fs = std::filesystem;
using scenetest::SceneTest;

// One class-wide member: how to move it away from its launch value, and whether it holds that
// value (written out from the member's definition, not taken from the reset).
struct Member {
    // Has to read exactly "Class::member", as staticMembersInHeaders builds it, because the table
    // and the headers are matched by this text alone.
    const char* name;
    // Has to store a value that atLaunchValue rejects. The reset test calls it just for rows the
    // run left untouched, so it can't count on running for every row.
    std::function<void()> dirty;
    // Reads the live static at each call, so one table serves before the dirtying, after it and
    // after the reset.
    std::function<bool()> atLaunchValue;
};

// n has to be the array's own length; with n at 0 the answer is true. The row that uses it dirties
// the last slot, kSlots - 1, so a reset loop that stops one short is noticed.
bool allFalse(const bool* a, int n) {
    for (int i = 0; i < n; ++i)
        if (a[i]) return false;
    return true;
}

// Takes a bare pointer to the array, as unique_ptr elements can't be copied. An element that owns
// nothing tests false, so true means that no slot holds a downloader.
bool allEmpty(const std::unique_ptr<eng::network::Downloader>* a, int n) {
    for (int i = 0; i < n; ++i)
        if (a[i]) return false;
    return true;
}

// Three ZeltoGUI rows capture someNode, so the caller has to keep the node alive while it uses
// them. Null will do when just the names are read; calling dirty on those rows would then leave
// them at their launch value.
std::vector<Member> members(eng::Node* someNode) {
    // Launch values are not all zero or empty: maxLength starts at 999, prefixLang at "EN", the
    // audio ids at -1. A new row needs a dirty value that differs from its own launch value, which
    // is why language, launched at 1, is dirtied with 0.
    return {
        {"ZeltoAudio::volumeNow", [] { ZeltoAudio::volumeNow = 0.25f; }, [] { return ZeltoAudio::volumeNow == 1.0f; }},
        {"ZeltoAudio::targetVolume", [] { ZeltoAudio::targetVolume = 0.5f; },
         [] { return ZeltoAudio::targetVolume == 1.0f; }},
        {"ZeltoAudio::_autoLanguage", [] { ZeltoAudio::_autoLanguage = false; },
         [] { return ZeltoAudio::_autoLanguage; }},
        {"ZeltoAudio::_musicId", [] { ZeltoAudio::_musicId = 12; }, [] { return ZeltoAudio::_musicId == -1; }},
        {"ZeltoAudio::_narationId", [] { ZeltoAudio::_narationId = 13; }, [] { return ZeltoAudio::_narationId == -1; }},
        {"ZeltoAudio::totalUpdate", [] { ZeltoAudio::totalUpdate = 20; }, [] { return ZeltoAudio::totalUpdate == 0; }},
        {"ZeltoAudio::difPerUpdate", [] { ZeltoAudio::difPerUpdate = 0.04f; },
         [] { return ZeltoAudio::difPerUpdate == 0.0f; }},
        {"ZeltoAudio::_effectsId", [] { ZeltoAudio::_effectsId = {3, 4}; }, [] { return ZeltoAudio::_effectsId.empty(); }},
        {"ZeltoAudio::_lastGameTheme", [] { ZeltoAudio::_lastGameTheme = 2; },
         [] { return ZeltoAudio::_lastGameTheme == -1; }},

        {"ZeltoCrossAds::_packageName", [] { ZeltoCrossAds::_packageName = "com.example.other"; },
         [] { return ZeltoCrossAds::_packageName.empty(); }},
        {"ZeltoCrossAds::_platform", [] { ZeltoCrossAds::_platform = "android"; },
         [] { return ZeltoCrossAds::_platform.empty(); }},
        {"ZeltoCrossAds::_requestURL", [] { ZeltoCrossAds::_requestURL = "http://127.0.0.1:9/x"; },
         [] { return ZeltoCrossAds::_requestURL.empty(); }},
        {"ZeltoCrossAds::_jsonData", [] { ZeltoCrossAds::_jsonData = "{}"; },
         [] { return ZeltoCrossAds::_jsonData.empty(); }},
        {"ZeltoCrossAds::_isFailedDownload", [] { ZeltoCrossAds::_isFailedDownload = true; },
         [] { return !ZeltoCrossAds::_isFailedDownload; }},
        {"ZeltoCrossAds::_isDownloading", [] { ZeltoCrossAds::_isDownloading[ZeltoCrossAds::kSlots - 1] = true; },
         [] { return allFalse(ZeltoCrossAds::_isDownloading, ZeltoCrossAds::kSlots); }},
        {"ZeltoCrossAds::_downloader",
         [] { ZeltoCrossAds::_downloader[ZeltoCrossAds::kSlots - 1] = std::make_unique<eng::network::Downloader>(); },
         [] { return allEmpty(ZeltoCrossAds::_downloader, ZeltoCrossAds::kSlots); }},
        {"ZeltoCrossAds::adsVector", [] { ZeltoCrossAds::adsVector.push_back({7, "unit", "http://127.0.0.1:9/u.png"}); },
         [] { return ZeltoCrossAds::adsVector.empty(); }},
        // Private: filled by more picture downloads than there are slots.
        {"ZeltoCrossAds::queue_",
         [] {
             // If every slot takes one request, three are still left waiting, so queuedDownloads()
             // can't be 0 straight after the loop.
             for (int i = 0; i < ZeltoCrossAds::kSlots + 3; ++i)
                 ZeltoCrossAds::downloadImage("unit" + std::to_string(i), "http://127.0.0.1:9/u.png");
         },
         [] { return ZeltoCrossAds::queuedDownloads() == 0; }},
        {"ZeltoCrossAdsDialog::shouldShowExitAds", [] { ZeltoCrossAdsDialog::shouldShowExitAds = true; },
         [] { return !ZeltoCrossAdsDialog::shouldShowExitAds; }},

        {"FeedbackSystem::INFO_SHOWED", [] { FeedbackSystem::INFO_SHOWED = true; },
         [] { return !FeedbackSystem::INFO_SHOWED; }},
        // Private: the test address, seen through the address the feedback goes to.
        {"FeedbackSystem::testBase_", [] { FeedbackSystem::setServiceBaseForTests("http://127.0.0.1:1"); },
         [] { return FeedbackSystem::serviceBase() == ServiceAddress::feedback(); }},
        {"TKB0700_DialogFeedback::STAR_COUNT", [] { TKB0700_DialogFeedback::STAR_COUNT = 4; },
         [] { return TKB0700_DialogFeedback::STAR_COUNT == 0; }},
        {"TKB0700_DialogFeedback::maxLength", [] { TKB0700_DialogFeedback::maxLength = 40; },
         [] { return TKB0700_DialogFeedback::maxLength == 999; }},
        {"TKB0700_DialogResultBintang::sceneAfter",
         [] { TKB0700_DialogResultBintang::sceneAfter = [](bool) -> eng::Scene* { return nullptr; }; },
         [] { return !TKB0700_DialogResultBintang::sceneAfter; }},

        {"MessageOverlay::messageTitle", [] { MessageOverlay::messageTitle = "Title"; },
         [] { return MessageOverlay::messageTitle.empty(); }},
        {"MessageOverlay::message", [] { MessageOverlay::message = "Text"; },
         [] { return MessageOverlay::message.empty(); }},
        {"MessageOverlay::duration", [] { MessageOverlay::duration = 0.0f; },
         [] { return MessageOverlay::duration == 1.0f; }},

        {"ZeltoGUI::sDialog", [] { ZeltoGUI::sDialog = 5; }, [] { return ZeltoGUI::sDialog == -1; }},
        {"ZeltoGUI::sThemeDialog", [] { ZeltoGUI::sThemeDialog = 6; }, [] { return ZeltoGUI::sThemeDialog == -1; }},
        {"ZeltoGUI::_currDialog", [someNode] { ZeltoGUI::_currDialog = someNode; },
         [] { return ZeltoGUI::_currDialog.get() == nullptr; }},
        {"ZeltoGUI::_currDialogAdder", [someNode] { ZeltoGUI::_currDialogAdder = someNode; },
         [] { return ZeltoGUI::_currDialogAdder.get() == nullptr; }},
        {"ZeltoGUI::_messageOverLay", [someNode] { ZeltoGUI::_messageOverLay = someNode; },
         [] { return ZeltoGUI::_messageOverLay.get() == nullptr; }},
        {"ZeltoGUI::_callback", [] { ZeltoGUI::_callback = [] {}; }, [] { return !ZeltoGUI::_callback; }},
        {"ZeltoGUI::challengeTarget", [] { ZeltoGUI::challengeTarget = 123; },
         [] { return ZeltoGUI::challengeTarget == 0; }},
        {"ZeltoGUI::CURR_DIALOG", [] { ZeltoGUI::CURR_DIALOG = DLG_EXIT; },
         [] { return ZeltoGUI::CURR_DIALOG == DLG_NONE; }},
        {"ZeltoGUI::PREV_DIALOG", [] { ZeltoGUI::PREV_DIALOG = DLG_RATING; },
         [] { return ZeltoGUI::PREV_DIALOG == DLG_NONE; }},
        {"ZeltoGUI::shouldShowTransition", [] { ZeltoGUI::shouldShowTransition = true; },
         [] { return !ZeltoGUI::shouldShowTransition; }},

        {"ZeltoRes::mode", [] { ZeltoRes::mode = 2; }, [] { return ZeltoRes::mode == 0; }},
        {"ZeltoRes::USING_DOUBLE_RESOURCES", [] { ZeltoRes::USING_DOUBLE_RESOURCES = true; },
         [] { return !ZeltoRes::USING_DOUBLE_RESOURCES; }},
        {"ZeltoRes::prefixLang", [] { ZeltoRes::prefixLang = "IN"; }, [] { return ZeltoRes::prefixLang == "EN"; }},
        {"ZeltoRes::preloadPool", [] { ZeltoRes::preloadSkeletonData("DizaResult", 1.0f); },
         [] { return ZeltoRes::preloadPool.empty(); }},
        {"ZeltoRes::respath", [] { ZeltoRes::respath = "/somewhere/"; }, [] { return ZeltoRes::respath.empty(); }},
        {"ZeltoRes::unzTotal", [] { ZeltoRes::unzTotal = 40; }, [] { return ZeltoRes::unzTotal == 0; }},
        {"ZeltoRes::unzProcessed", [] { ZeltoRes::unzProcessed = 39; }, [] { return ZeltoRes::unzProcessed == 0; }},
        {"ZeltoRes::unzDone", [] { ZeltoRes::unzDone = true; }, [] { return !ZeltoRes::unzDone; }},
        {"ZeltoRes::unzFailed", [] { ZeltoRes::unzFailed = true; }, [] { return !ZeltoRes::unzFailed; }},
        {"ZeltoRes::unzFailure", [] { ZeltoRes::unzFailure = 3; }, [] { return ZeltoRes::unzFailure == 0; }},
        {"ZeltoRes::unzWorkers", [] { ZeltoRes::unzWorkers = 4; }, [] { return ZeltoRes::unzWorkers == 0; }},
        {"ZeltoRes::unzTempNames", [] { ZeltoRes::unzTempNames = true; }, [] { return !ZeltoRes::unzTempNames; }},

        {"CustomVar::ID_ROBOT", [] { CustomVar::ID_ROBOT = 6; }, [] { return CustomVar::ID_ROBOT == 0; }},
        {"CustomVar::ID_SOLDER", [] { CustomVar::ID_SOLDER = 2; }, [] { return CustomVar::ID_SOLDER == 0; }},
        {"CustomVar::offsetY", [] { CustomVar::offsetY = 12.0f; }, [] { return CustomVar::offsetY == 0.0f; }},
        {"CustomVar::idBackgroundMusic", [] { CustomVar::idBackgroundMusic = 2; },
         [] { return CustomVar::idBackgroundMusic == 1; }},

        {"GlobalVar::winSize", [] { GlobalVar::winSize = eng::Size(1365, 768); },
         [] { return GlobalVar::winSize.width == 0 && GlobalVar::winSize.height == 0; }},
        {"GlobalVar::relativeSize", [] { GlobalVar::relativeSize = eng::Vec2(170, 1); },
         [] { return GlobalVar::relativeSize.x == 0 && GlobalVar::relativeSize.y == 0; }},
        {"GlobalVar::language", [] { GlobalVar::language = 0; }, [] { return GlobalVar::language == 1; }},
        {"GlobalVar::defaultLang", [] { GlobalVar::defaultLang = 0; }, [] { return GlobalVar::defaultLang == 1; }},
        {"GlobalVar::resultsStar", [] { GlobalVar::resultsStar = 3; }, [] { return GlobalVar::resultsStar == 0; }},
        {"GlobalVar::resultsType", [] { GlobalVar::resultsType = 1; }, [] { return GlobalVar::resultsType == 0; }},
        {"GlobalVar::resultsGame", [] { GlobalVar::resultsGame = 1; }, [] { return GlobalVar::resultsGame == 0; }},
        {"GlobalVar::resultsScore", [] { GlobalVar::resultsScore = 90; }, [] { return GlobalVar::resultsScore == 0; }},
        {"GlobalVar::showItem", [] { GlobalVar::showItem = 1; }, [] { return GlobalVar::showItem == 0; }},
        {"GlobalVar::showStatistic", [] { GlobalVar::showStatistic = 1; }, [] { return GlobalVar::showStatistic == 0; }},
        {"GlobalVar::showTrophy", [] { GlobalVar::showTrophy = 1; }, [] { return GlobalVar::showTrophy == 0; }},

        {"TKB0700_SceneStep5Chip::drawForTests", [] { TKB0700_SceneStep5Chip::drawForTests = [] { return 3; }; },
         [] { return !TKB0700_SceneStep5Chip::drawForTests; }},
        {"WorkshopStep::seedForTests", [] { WorkshopStep::seedForTests = 77u; },
         [] { return !WorkshopStep::seedForTests.has_value(); }},
    };
}

// Removes what stands between a pair of angle brackets, innermost first
// ("std::function<eng::Scene*(bool)> f" becomes "std::function f").
std::string withoutTemplateArguments(std::string s) {
    // Matches a pair with no other angle bracket inside it, which is what makes each pass start
    // with the innermost arguments.
    static const std::regex inner("<[^<>]*>");
    std::string before;
    // Repeats until a pass changes nothing. "std::vector<std::pair<int, int>> v" becomes
    // "std::vector<std::pair> v", then "std::vector v", and a third pass ends the loop. Each
    // replacement shortens the text, so it can't run forever, even with an unpaired bracket left
    // over.
    while (before != s) {
        before = s;
        s = std::regex_replace(s, inner, "");
    }
    return s;
}

// "Class::member" for every class-wide data member declared in the game's headers: a line
// "static <type> <name>[<size>];" that is not constexpr and declares no function.
std::set<std::string> staticMembersInHeaders(const fs::path& classes) {
    // Matches at the start of a line only, so an indented nested class doesn't take over the name:
    // its statics are listed under the outer class.
    static const std::regex classLine(R"(^(class|struct)\s+(\w+))");
    // Used with regex_match, so a declaration has to stand whole on one line to be found. Group 1
    // is the text between "static" and the closing semicolon.
    static const std::regex staticLine(R"(^\s*static\s+(.*);\s*$)");
    // Takes the last word and steps over an array size: "bool _isDownloading[kSlots]" gives
    // "_isDownloading".
    static const std::regex nameAtEnd(R"((\w+)\s*(\[[^\]]*\])?\s*$)");
    std::set<std::string> out;
    // Walks the subfolders too. A missing folder throws here instead of giving an empty set.
    for (const auto& e : fs::recursive_directory_iterator(classes)) {
        if (e.path().extension() != ".h") continue;
        std::ifstream in(e.path());
        // cls starts empty for each header, so a class name from one file can't be carried into
        // the next.
        std::string line, cls;
        while (std::getline(in, line)) {
            // The comment goes before the patterns run: a trailing one would hide the semicolon
            // that staticLine wants at the end, and a static that is commented out must not count
            // as declared.
            if (size_t c = line.find("//"); c != std::string::npos) line.erase(c);
            std::smatch m;
            // The latest class line names the members that follow it; nothing clears the name at
            // the closing brace. A forward declaration at the start of a line sets it as well,
            // until the next class line.
            if (std::regex_search(line, m, classLine)) cls = m[2];
            if (!std::regex_match(line, m, staticLine)) continue;
            // Template arguments have to go before the parenthesis check below.
            // "std::function<eng::Scene*(bool)> sceneAfter" would otherwise look like a function
            // and be dropped; as "std::function sceneAfter" it is kept.
            const std::string decl = withoutTemplateArguments(m[1]);
            // A parenthesis marks a function, and a brace drops the line too. Plain const is not
            // exempt as constexpr is: a "static const" member declared this way would need a row.
            if (decl.rfind("constexpr", 0) == 0 || decl.find('(') != std::string::npos ||
                decl.find('{') != std::string::npos)
                continue;
            std::smatch n;
            if (std::regex_search(decl, n, nameAtEnd)) out.insert(cls + "::" + n[1].str());
        }
    }
    return out;
}

// The scenes a child passes through, in the order of a long visit; the web scenes need a
// display and are the web scene tests' (their statics are in the table all the same).
const SceneId kRun[] = {SceneId::Opening,      SceneId::Menu,       SceneId::Step1Rakit, SceneId::Step2Sirkuit,
                        SceneId::Step3Komponen, SceneId::Step4Solder, SceneId::Step5Chip,  SceneId::Step6Baterai,
                        SceneId::Step7Bermain,  SceneId::Settings,    SceneId::Menu,       SceneId::Bye};

// Shown in this order on each visit to the menu, which kRun makes twice, with no closing step in
// between.
const DIALOG_ID kDialogs[] = {DLG_RATING, DLG_INFO_AWAL, DLG_RESULT_BINTANG, DLG_MINI_RESULT, DLG_EXIT};

class GameStateTest : public SceneTest {
protected:
    void TearDown() override {
        // TearDown runs even when an ASSERT leaves the test early, so the loopback address set for
        // the run is replaced before the next test.
        ZeltoCrossAds::setServiceBaseUrl("");
        SceneTest::TearDown();
    }
};

// Compares the two sets in both directions, so the table can neither lag behind the headers nor
// keep rows for members that are gone.
TEST_F(GameStateTest, TheTableNamesEveryStaticMemberOfTheGamesHeaders) {
    const char* src = std::getenv("ZELTO_SOURCE_DIR");
    // Has to stop the test here, since a path can't be built from a null pointer. The variable
    // names the folder that contains Classes.
    ASSERT_TRUE(src) << "ZELTO_SOURCE_DIR is not set";
    const std::set<std::string> declared = staticMembersInHeaders(fs::path(src) / "Classes");
    std::set<std::string> listed;
    // Only the names are read, so no static is touched and no node is needed.
    for (const Member& m : members(nullptr)) listed.insert(m.name);
    for (const std::string& name : declared)
        EXPECT_TRUE(listed.count(name)) << name << " is declared in a header but has no row (and maybe no reset)";
    // Catches a member that was renamed or removed, and also a misspelt name in the table.
    for (const std::string& name : listed)
        EXPECT_TRUE(declared.count(name)) << name << " has a row but no longer stands in a header";
}

TEST_F(GameStateTest, AfterAWholeRunAndAResetEveryMemberHasItsLaunchValue) {
    // The table's lambdas hold a bare pointer, so this reference keeps the node alive until the
    // test ends.
    eng::RefPtr<eng::Node> someNode(eng::Node::create());
    const std::vector<Member> table = members(someNode.get());

    // A run: the cross-promotion client started (on a loopback port where nothing listens),
    // every scene in turn with time to open and narrate, and the dialogs over the menu.
    ZeltoCrossAds::setServiceBaseUrl("http://127.0.0.1:9");
    ZeltoCrossAds::initWithPackageName("com.example.robots");
    for (SceneId id : kRun) {
        // A scene that can't be opened ends the test, and the message gives its id as a number.
        ASSERT_TRUE(SceneFlow::replaceWith(id)) << static_cast<int>(id);
        // Twelve entries make 60 seconds of stepped time; the five dialogs add 2.5 seconds on each
        // menu visit.
        seconds(5.0f);
        // The director may have ended during those five seconds, so its main layer is asked for
        // only while it still runs.
        if (id == SceneId::Menu && !eng::Director::getInstance()->isEnded()) {
            for (DIALOG_ID d : kDialogs) {
                ZeltoGUI::showDialog(eng::Director::getInstance()->getMainLayer(), d);
                seconds(0.5f);
            }
        }
    }
    int changedByRun = 0;
    for (const Member& m : table) changedByRun += !m.atLaunchValue();
    // Without this bound a run that did nothing would go unnoticed, because the next loop dirties
    // every untouched row anyway.
    EXPECT_GE(changedByRun, 8) << "the run should leave the game's state changed";

    // Whatever the run left as it was is moved away from its launch value now.
    for (const Member& m : table)
        if (m.atLaunchValue()) {
            // Rows the run has changed are skipped, so the reset has to deal with the values that
            // real play left there.
            m.dirty();
            // Guards the final check: a row whose dirty value equals its launch value would pass
            // there even if the reset ignored the member.
            EXPECT_FALSE(m.atLaunchValue()) << m.name << ": the test could not change it";
        }
    // The kids setting, the dispatcher and the scene registry have no rows in the table, so they
    // are moved by hand. The launch value here comes from the build settings; negating it gives a
    // different value whichever way the build is set.
    KidsCategory::setEnabled(!zelto::settings::kidsCategory());
    eng::EventDispatcher::instance().setEnabled(false);
    // Empties the registry, so finding the menu scene after the reset proves that the scenes were
    // registered again.
    SceneFlow::clear();

    eng::Director::reset(); // no scene may use cached skeletons during the reset
    GameState::reset();

    // EXPECT carries on after a failure, so one run names every member the reset missed.
    for (const Member& m : table) EXPECT_TRUE(m.atLaunchValue()) << m.name;
    EXPECT_EQ(KidsCategory::enabled(), zelto::settings::kidsCategory());
    EXPECT_TRUE(eng::EventDispatcher::instance().isEnabled());
    // The application's wiring is back as GameApp installs it.
    EXPECT_NE(SceneFlow::find(SceneId::Menu), nullptr);
    EXPECT_TRUE(ZeltoGUI::dialogFactory());
}

} // namespace
