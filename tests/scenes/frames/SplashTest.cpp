// The splash on the packed, encrypted content set this build produced: pings, checks, the
// first-run extraction with its progress text, the preloads with the bar, the first-launch
// language, the cross-fade to the opening; and what it tells the user when the extraction fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "scenes/harness/SceneHarness.h"
#include "Classes/audio/ZeltoAudio.h"
#include "Classes/frames/TKB0700_SceneSplash.h"
#include "Classes/gui/ZeltoGUI.h"
#include "Classes/host/backend/HostBackend.h"
#include "Classes/persistence/ZeltoUserData.h"
#include "Classes/resources/EncryptManager.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/app/GameApp.h"
#include "Classes/app/GameState.h"
#include "Classes/shell/GlobalVar.h"
#include "Classes/shell/ServiceAddress.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/recording/RecordingAudioBackend.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/View.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/UserDefault.h"
#include "host/desktop/DesktopHost.h"
#include "support/PrivateMounts.h"
#include "zelto_settings/BuildSettings.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

// Scene time moves only by this fixed step, so 60 calls of frame() are one second of timers and
// actions however fast the machine runs. The extraction worker does not follow it, which is why
// the waiting loops below also look at the wall clock.
constexpr float kDt = 1.0f / 60.0f;

class SplashTest : public ::testing::Test {
protected:
    void SetUp() override {
        scenes::resetGameState();
        const char* bin = std::getenv("ZELTO_BINARY_DIR");
        assets_ = fs::path(bin ? bin : "") / "assets";
        if (!bin || !fs::exists(assets_ / "internal/data/zelto.app"))
            GTEST_FAIL() << "no packed content at " << assets_ << " (build the content target)";
        dir_ = fs::temp_directory_path() / ("splash-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
        observer_ = network::HttpClient::getInstance()->addSendObserver(
            [this](const network::HttpRequest& r) { requests_.push_back(r.getUrl()); });
        // Nothing listens there: the pings are sent and forgotten.
        ServiceAddress::setLoopbackOverride("http://127.0.0.1:9");
    }
    void TearDown() override {
        if (observer_) network::HttpClient::getInstance()->removeSendObserver(observer_);
        // As the program ends: the audio, the director, then the skeletons the splash preloaded.
        zeltoLibraryEnd();
        UserDefault::destroyInstance();
        UserDefault::setStorePath("");
        zelto::host::setHostBackend(nullptr);
        FileUtils::destroyInstance();
        fs::remove_all(dir_);
    }

    // One launch of the game up to the running splash, as the desktop program does it.
    void launch(bool network, const fs::path& assets, Size screen = Size(1280, 720)) {
        Director::reset();
        UserDefault::destroyInstance();
        FileUtils::destroyInstance();
        FileUtils::getInstance()->setWritablePath((dir_ / "data").string());
        FileUtils::getInstance()->setSearchPaths({assets.string()});
        UserDefault::setStorePath((dir_ / "data" / "UserDefault.sqlite").string());
        zelto::desktop::DesktopHostSettings hs;
        hs.networkUp = network;
        host_ = new zelto::desktop::DesktopHost(hs);
        zelto::host::setHostBackend(std::unique_ptr<zelto::host::HostBackend>(host_));
        AudioEngine::setBackend(std::make_unique<RecordingAudioBackend>());
        GameState::reset(); // a fresh process: every global at its launch value

        EncryptManager::getInstance()->setEncryptEnabled(true, zelto::settings::contentKey(),
                                                         zelto::settings::contentVector(),
                                                         zelto::settings::encryptFlags());
        Director::getInstance()->setView(std::make_unique<View>("t", screen));
        GameApp::setupDesignResolution();
        ZeltoUserData::init();
        Director::getInstance()->runWithScene(TKB0700_SceneSplash::scene());
        frame();
    }

    // Samples the splash after the step, so a text or percentage replaced within the same step is
    // never recorded. Once another layer is the main one, splash() is null and nothing more is
    // added.
    void frame() {
        Director::getInstance()->stepFrame(kDt);
        if (auto* s = splash()) {
            SceneMembers m;
            s->describeMembers(m);
            for (auto& [k, v] : m.items) {
                if (k == "statusText") statuses_.insert(std::get<std::string>(v));
                // Adding 0.5 before the cast rounds to the nearest whole percent: 59.9999 is
                // stored as 60, where a bare cast would give 59 and fail the check for 20 % steps.
                if (k == "loadingPercent") percents_.insert(static_cast<int>(std::get<double>(v) + 0.5));
            }
        }
    }

    TKB0700_SceneSplash* splash() {
        return dynamic_cast<TKB0700_SceneSplash*>(Director::getInstance()->getMainLayer());
    }

    // Steps frames until the opening runs; the extraction worker runs in real time, so this
    // waits a little between frames while it works (bounded by a wall-clock limit).
    bool runUntilOpening(double wallSeconds = 120) {
        auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(wallSeconds)) {
            auto* main = Director::getInstance()->getMainLayer();
            if (main && main->getClassName() == "TKB0700_SceneOpening") return true;
            frame();
            // The pause applies only while an extraction is under way, to give the worker time. In
            // the other phases frames run without a break, so seconds of scene time pass in far
            // less real time.
            if (ZeltoRes::unzTotal > 0 && !ZeltoRes::getUnzIsDone() && !ZeltoRes::getUnzIsFailed())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Reached only by running out of time, so callers assert on the result.
        return false;
    }

    // Matches a part of the URL, so callers need not know the server address or the value after
    // "key=". A request counts once even if the text occurs twice in it.
    int count(const std::string& path) const {
        int n = 0;
        for (auto& u : requests_)
            if (u.find(path) != std::string::npos) ++n;
        return n;
    }
    // Reads the host of the latest launch only. launch() makes a new one, so an event from the
    // first launch cannot show up in the count for the second.
    int languageEvents() {
        int n = 0;
        for (auto& e : host_->takeAnalytics())
            if (e.event == "v4_set_language") ++n;
        return n;
    }
    // rfind with position 0 matches at the very start or not at all. A prefix is needed because
    // the progress text goes on with a count that changes.
    bool sawStatusStartingWith(const std::string& prefix) const {
        for (auto& s : statuses_)
            if (s.rfind(prefix, 0) == 0) return true;
        return false;
    }

    fs::path assets_, dir_;
    int observer_ = 0;
    std::vector<std::string> requests_;
    // Sets, because the same text or percentage stays up for many frames; order and duration are
    // not kept.
    std::set<std::string> statuses_;
    std::set<int> percents_;
    zelto::desktop::DesktopHost* host_ = nullptr;
};

} // namespace

TEST_F(SplashTest, FirstLaunchExtractsPingsChoosesEnglishAndLaterLaunchesOnlyOpen) {
    ZeltoRes::unloadAllSkeletonData();
    launch(true, assets_);
    ASSERT_TRUE(runUntilOpening());
    EXPECT_EQ(count("/api/app_install?key="), 1);
    EXPECT_EQ(count("/api/app_open?key="), 1);
    EXPECT_FALSE(UserDefault::getInstance()->getBoolForKey("f_st", true));
    EXPECT_TRUE(ZeltoUserData::LoadBoolData("assetLoaded", false));
    EXPECT_EQ(GlobalVar::language, LANG_EN);
    EXPECT_EQ(languageEvents(), 1);
    EXPECT_TRUE(statuses_.count("Initializing..."));
    EXPECT_TRUE(sawStatusStartingWith("Preparing for first use ("));
    // Before the archive is opened there is no count to show: "Initializing..." stays up.
    EXPECT_FALSE(statuses_.count("Preparing for first use (0/0)"));
    // Five preloads, the bar in 20 % steps (two of them land in one frame at 60 frames a second).
    for (int p : percents_) EXPECT_EQ(p % 20, 0) << p;
    EXPECT_TRUE(percents_.count(100));
    std::vector<std::string> pooled;
    for (auto& e : ZeltoRes::preloadPool) pooled.push_back(e.name);
    EXPECT_EQ(pooled, (std::vector<std::string>{"spine/Review", "spine/DizaByeBye", "spine/DizaResult",
                                                "spine/TKB0700_RobotMenu", "spine/TKB0700_Diza"}));
    EXPECT_TRUE(fs::exists(dir_ / "data" / "Resources" / "sfx" / "touch.ogg"));
    EXPECT_FALSE(fs::exists(dir_ / "data" / "dat.zip"));

    // Second launch, offline: no pings, no extraction, no language event.
    requests_.clear();
    statuses_.clear();
    launch(false, assets_);
    ASSERT_TRUE(runUntilOpening());
    EXPECT_TRUE(requests_.empty());
    EXPECT_FALSE(statuses_.count("Initializing..."));
    EXPECT_FALSE(sawStatusStartingWith("Preparing"));
    EXPECT_EQ(languageEvents(), 0);
}

// The first launch only fills the folder with extracted resources; the second is the one being
// tested.
TEST_F(SplashTest, WithResourcesInPlaceTheLabelMovesDownAndNothingIsExtracted) {
    launch(false, assets_);
    ASSERT_TRUE(runUntilOpening());
    launch(false, assets_);
    auto* s = splash();
    ASSERT_NE(s, nullptr);
    float y0 = s->statusLabel->getPositionY();
    // Past the decision point (1.5 s + streaks + 0.5 s) but before the cross-fade.
    while (s->statusLabel->getPositionY() == y0 && Director::getInstance()->getTotalTime() < 8) frame();
    // The loop stops at the first frame with a different height, so the label must make the full
    // 40 in a single step. If it never moves, the loop ends at 8 s of scene time and this check
    // fails.
    EXPECT_FLOAT_EQ(s->statusLabel->getPositionY(), y0 - 40);
    EXPECT_EQ(s->extractionAttempts, 0);
}

// With the logo in place and the loading bar shown, the bar and the status text stand clear of
// the logo's divider line, at every screen shape.
TEST_F(SplashTest, TheLoadingBarAndStatusStayClearOfTheDividerLine) {
    launch(false, assets_);
    ASSERT_TRUE(runUntilOpening());
    for (Size screen : {Size(1024, 768), Size(1280, 720), Size(2340, 1080)}) {
        percents_.clear();
        launch(false, assets_, screen);
        auto* s = splash();
        ASSERT_NE(s, nullptr);
        while (!percents_.count(100) && Director::getInstance()->getTotalTime() < 10) frame();
        ASSERT_TRUE(percents_.count(100)) << screen.width;
        Node* line = s->getChildByName("divider");
        ASSERT_NE(line, nullptr);
        Rect lineBox = line->getWorldBoundingBox();
        // The line has come down to the logo's middle (684 - 300), 1.2 times its picture's height.
        EXPECT_FLOAT_EQ(line->getPositionY(), 384);
        for (Node* n : {static_cast<Node*>(s->loadingPanel), static_cast<Node*>(s->statusLabel)}) {
            Rect box = n->getWorldBoundingBox();
            EXPECT_LT(box.maxY(), lineBox.minY()) << screen.width << "x" << screen.height;
        }
    }
}

TEST_F(SplashTest, IndonesianProgressHasNoSpaceBeforeTheCount) {
    launch(false, assets_);
    // Saved after launch(), which sets the language to English and opens the store. The splash is
    // already running, but its progress text is built later and still follows this choice.
    ZeltoUserData::SaveIntData("USER_LANG", LANG_IN);
    ASSERT_TRUE(runUntilOpening());
    EXPECT_TRUE(sawStatusStartingWith("Menyiapkan untuk pertama kali pakai("));
}

TEST_F(SplashTest, AVersionChangeExtractsAgainAndSwitchesMusicOn) {
    launch(false, assets_);
    ASSERT_TRUE(runUntilOpening());
    // Makes the store look as if another version had written it; the next launch compares and
    // reacts.
    ZeltoUserData::SaveStringData("APP_VERSION", "0.9.0");
    ZeltoAudio::setMusicEnabled(false);
    // The first launch showed the same progress text, so without this the last check would pass
    // even if nothing was extracted again.
    statuses_.clear();
    launch(false, assets_);
    // Checked before the splash runs on, because a finished extraction sets the flag to true
    // again. The default of true means that a missing key would fail.
    EXPECT_FALSE(ZeltoUserData::LoadBoolData("assetLoaded", true));
    EXPECT_TRUE(ZeltoAudio::isMusicEnabled());
    EXPECT_EQ(ZeltoUserData::LoadStringData("APP_VERSION", ""), Application::getVersion());
    ASSERT_TRUE(runUntilOpening());
    EXPECT_TRUE(sawStatusStartingWith("Preparing for first use ("));
}

TEST_F(SplashTest, AFailedExtractionTellsTheUserRetriesAndThenStaysOnTheMessage) {
    // A copy of the packaged assets whose archive is cut in half.
    fs::path broken = dir_ / "broken-assets";
    // The whole folder is copied so that the cut below does not damage the build output the other
    // tests use. The copy lies in dir_ and goes with it in TearDown.
    fs::copy(assets_, broken, fs::copy_options::recursive);
    fs::path archive = broken / "internal/data/zelto.app";
    fs::resize_file(archive, fs::file_size(archive) / 2);
    launch(false, broken);
    auto start = std::chrono::steady_clock::now();
    auto* s = splash();
    // runUntilOpening() does not fit here: no opening comes, so it would use up its whole time
    // limit. This loop ends at the splash's own give-up flag instead.
    while (!s->extractionGaveUp && std::chrono::steady_clock::now() - start < std::chrono::seconds(120)) {
        frame();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(s->extractionGaveUp);
    EXPECT_EQ(s->extractionAttempts, TKB0700_SceneSplash::kMaxExtractionAttempts);
    // Shown only between two attempts, so it is looked up in the texts frame() collected and not
    // on the label.
    EXPECT_TRUE(statuses_.count("Preparation failed, trying again..."));
    // It stays on the message: no opening, the text does not change any more.
    std::string last = s->statusLabel->getString();
    EXPECT_NE(last.find("Could not prepare the game"), std::string::npos);
    // A cut archive is the game's files, not the storage.
    EXPECT_EQ(last, TKB0700_SceneSplash::failureText(ZeltoRes::UnzFailure::ArchiveDamaged, true));
    // 300 steps of 1/60 s are 5 s of scene time, enough for a late retry or scene change to show.
    for (int i = 0; i < 300; ++i) frame();
    // The same pointer means the splash was neither replaced nor started anew.
    EXPECT_EQ(splash(), s);
    EXPECT_EQ(s->statusLabel->getString(), last);
    EXPECT_FALSE(ZeltoUserData::LoadBoolData("assetLoaded", true));
}

// A data folder the game cannot write (a read-only file system): with a complete extraction in
// it the game plays on with what is there, whether the store still tells it so or not; with
// none it says that it cannot write its files, never that storage is short, and never hangs.
TEST_F(SplashTest, AReadOnlyDataFolderPlaysWithWhatIsThereOrSaysWhyItCannot) {
    if (const std::string why = testmounts::enterPrivateMounts(); !why.empty())
        GTEST_SKIP() << "needs mounts of its own (run as root): " << why;
    struct Case {
        const char* label;
        bool extractedBefore;
        bool storeLost;  // the store's file is gone as well (the game cannot tell what is there)
    };
    for (const Case& c : std::vector<Case>{{"extracted, store kept", true, false},
                                           {"extracted, store lost", true, true},
                                           {"nothing extracted", false, false}}) {
        SCOPED_TRACE(c.label);
        fs::remove_all(dir_ / "data");
        testmounts::Tmpfs data(dir_ / "data", 64 << 20);
        ASSERT_EQ(data.error(), "");
        if (c.extractedBefore) {
            launch(false, assets_);
            ASSERT_TRUE(runUntilOpening());
        }
        Director::reset();
        UserDefault::destroyInstance();
        if (c.storeLost)
            for (const char* f : {"UserDefault.sqlite", "UserDefault.sqlite-wal", "UserDefault.sqlite-shm"})
                fs::remove(dir_ / "data" / f);
        ASSERT_TRUE(data.makeReadOnly());
        statuses_.clear();
        launch(false, assets_);
        auto* s = splash();
        ASSERT_NE(s, nullptr);
        if (c.extractedBefore) {
            EXPECT_TRUE(runUntilOpening(60));
            EXPECT_EQ(s->extractionAttempts, c.storeLost ? 1 : 0);
        } else {
            auto start = std::chrono::steady_clock::now();
            while (!s->extractionGaveUp && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) frame();
            ASSERT_TRUE(s->extractionGaveUp);
            EXPECT_EQ(s->statusLabel->getString(),
                      TKB0700_SceneSplash::failureText(ZeltoRes::UnzFailure::NotWritable, true));
        }
        for (const auto& text : statuses_) EXPECT_EQ(text.find("free some storage"), std::string::npos) << text;
        Director::reset();
        UserDefault::destroyInstance();
    }
}

// The message the splash stays on names what went wrong: storage only for a failed write,
// otherwise the game's own files, with reinstalling as the remedy.
TEST(SplashFailureText, EachCauseShowsItsMessageInBothLanguages) {
    using C = ZeltoRes::UnzFailure;
    const std::string storageEn = "Could not prepare the game. Please free some storage and restart.";
    const std::string storageId = "Permainan tidak dapat disiapkan. Kosongkan ruang penyimpanan lalu buka kembali.";
    const std::string archiveEn =
        "Could not prepare the game. Its files are missing or damaged; this is not a storage problem.\n"
        "Please reinstall the game.";
    const std::string archiveId =
        "Permainan tidak dapat disiapkan. Berkas permainan hilang atau rusak; ini bukan masalah ruang "
        "penyimpanan.\nSilakan pasang ulang permainan.";
    const std::string unwritableEn =
        "Could not prepare the game. It cannot write its files on this device; freeing space will not help.\n"
        "Please restart the device, or reinstall the game.";
    const std::string unwritableId =
        "Permainan tidak dapat disiapkan. Permainan tidak dapat menulis berkasnya di perangkat ini; mengosongkan "
        "ruang tidak membantu.\nSilakan mulai ulang perangkat, atau pasang ulang permainan.";
    struct Case {
        C cause;
        const std::string& en;
        const std::string& id;
    };
    for (const Case& c : std::vector<Case>{{C::WriteFailed, storageEn, storageId},
                                           {C::ArchiveMissing, archiveEn, archiveId},
                                           {C::ArchiveDamaged, archiveEn, archiveId},
                                           {C::WrongPassword, archiveEn, archiveId},
                                           {C::EntryDamaged, archiveEn, archiveId},
                                           {C::UnsafeName, archiveEn, archiveId},
                                           {C::NotWritable, unwritableEn, unwritableId}}) {
        EXPECT_EQ(TKB0700_SceneSplash::failureText(c.cause, true), c.en) << ZeltoRes::unzFailureName(c.cause);
        EXPECT_EQ(TKB0700_SceneSplash::failureText(c.cause, false), c.id) << ZeltoRes::unzFailureName(c.cause);
    }
}
