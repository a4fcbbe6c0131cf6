/*
 * Checks the game's sound layer against real Ogg files and a recording audio backend, so a test
 * can compare both the layer's own state and the exact calls that reached the engine. The suite
 * writes short tones into a temporary resource tree once, and each test then starts with a new
 * backend, a reset sound layer and a fake host. Tests act through ZeltoAudio, take the backend's
 * records, and compare operations, paths, ids and volumes. Time moves only when a test steps
 * frames, which drives both sound endings and volume fades. Taking the records also empties them,
 * so tests take once before an action to discard earlier calls and once after it to read its own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/host/backend/HostBackend.h"
#include "Classes/persistence/ZeltoUserData.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/GlobalVar.h"
#include "engine/actions/ActionManager.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/recording/RecordingAudioBackend.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Node.h"
#include "engine/storage/UserDefault.h"
#include "unit/audio/OggTestFiles.h"

using eng::AudioEngine;
namespace fs = std::filesystem;

namespace {

// Answers the host's sound-duration probe; every other host call gets a neutral answer.
class DurationHost : public zelto::host::HostBackend {
public:
    void callVoid(const std::string&, const std::string&, const std::string&, const zelto::host::HostArgs&) override {}
    bool callBool(const std::string&, const std::string&, const std::string&, const zelto::host::HostArgs&) override {
        return false;
    }
    int callInt(const std::string&, const std::string&, const std::string&, const zelto::host::HostArgs&) override {
        return 0;
    }
    float callFloat(const std::string& cls, const std::string& method, const std::string&,
                    const zelto::host::HostArgs& args) override {
        // Any other method name, or an argument count other than one, gets 0 and is not noted in
        // asked.
        if (method != "getSoundDuration" || args.size() != 1) return 0;
        asked.push_back(std::get<std::string>(args[0]));
        // A value unlike the 99.0 fallback the duration test passes in, so the test can tell which
        // of the two came back.
        return 2.5f;
    }
    std::string callString(const std::string&, const std::string&, const std::string&,
                           const zelto::host::HostArgs&) override {
        return "";
    }
    // Paths exactly as the host received them, in call order.
    std::vector<std::string> asked;
};

using Records = std::vector<eng::AudioBackend::Record>;

class ZeltoAudioTest : public ::testing::Test {
protected:
    // Static because the tone files are shared by the whole suite; it stays empty until
    // SetUpTestSuite fills it in.
    static fs::path root;

    static void SetUpTestSuite() {
        // The process id keeps test processes running at the same time out of each other's files.
        root = fs::temp_directory_path() / ("zelto_audio_mgr_" + std::to_string(::getpid()));
        // Clears what an earlier run with the same process id may have left behind.
        fs::remove_all(root);
        auto tone = [](const std::string& rel, double seconds) {
            fs::create_directories((root / rel).parent_path());
            // A failed ASSERT leaves only this lambda, so the remaining tones are still written
            // and the setup goes on.
            ASSERT_TRUE(testaudio::writeTone((root / rel).string(), seconds)) << rel;
        };
        // The lengths matter: at 60 frames a second 0.25 s lasts 15 frames and 0.5 s lasts 30,
        // which the effect list test counts on.
        tone("sfx/touch.ogg", 0.25);
        tone("sfx/quest_common.ogg", 0.25);
        tone("sfx/voices_en/quest_common.ogg", 0.25);  // shadowed by the common file
        tone("sfx/voices_en/quest_only_en.ogg", 0.5);
        tone("sfx/voices_id/quest_only_id.ogg", 0.5);
        tone("sfx/voices_en/nar1.ogg", 1.0);
        tone("sfx/voices_en/nar2.ogg", 1.0);
        tone("sfx/uix/ux_music_theme.ogg", 1.0);
        tone("sfx/uix/ux_music_gameplay.ogg", 1.0);
        for (int i = 1; i <= 3; ++i) tone("sfx/uix/ux_music_gameplay" + std::to_string(i) + ".ogg", 1.0);
        // The writable path and store path are set, and the old store instance dropped, before
        // init, so that user data is opened on the temporary folder.
        eng::FileUtils::getInstance()->setWritablePath((root / "writable").string());
        eng::UserDefault::setStorePath((root / "store.sqlite").string());
        eng::UserDefault::destroyInstance();
        ZeltoUserData::init();
        // Expected paths throughout the tests start with this stored root.
        ZeltoUserData::SaveStringData("resourcespath", rootPath());
        ZeltoRes::respath.clear();
    }
    // The engine is ended while its backend is still in place, and the store instance is destroyed
    // before the folder holding its file is removed.
    static void TearDownTestSuite() {
        AudioEngine::end();
        AudioEngine::setBackend(nullptr);
        eng::UserDefault::destroyInstance();
        fs::remove_all(root);
    }
    // Ends in a slash because the callers append relative paths directly.
    static std::string rootPath() { return root.string() + "/"; }

    // The sound layer keeps static state, so it is reset and its switches and language set again
    // before each test. The backend is replaced first, so that the reset and all that follows meet
    // the new one.
    void SetUp() override {
        AudioEngine::setBackend(std::make_unique<eng::RecordingAudioBackend>());
        ZeltoAudio::reset();
        ZeltoAudio::setMusicEnabled(true);
        ZeltoAudio::setEffectEnabled(true);
        GlobalVar::setLanguage(LANG_EN);
        // The hook captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        logHook = eng::addLogHook([this](const std::string& l) { logLines.push_back(l); });
        host = new DurationHost();
        // The host layer takes ownership here; the raw pointer is kept only to read asked, and
        // must not be used once TearDown has replaced the backend.
        zelto::host::setHostBackend(std::unique_ptr<zelto::host::HostBackend>(host));
        records();  // start from a clean record
    }
    void TearDown() override {
        zelto::host::setHostBackend(nullptr);
        eng::removeLogHook(logHook);
        // Fades run as actions, so any left unfinished are removed here and cannot carry over into
        // the next test.
        eng::ActionManager::instance().removeAll();
        eng::AutoreleasePool::instance().drain();
    }

    static Records records() { return AudioEngine::getBackend()->takeRecords(); }
    // Keeps the records of one operation, in their original order.
    static Records only(const Records& rs, const std::string& op) {
        Records out;
        for (auto& r : rs)
            if (r.op == op) out.push_back(r);
        return out;
    }
    // Advances game time as the director would, one 1/60 s frame at a time, letting go of what
    // was autoreleased at the end of each frame.
    static void frames(int n) {
        for (int i = 0; i < n; ++i) {
            // Audio moves before actions in each frame, and the pool is drained last. A test that
            // needs a node beyond one frame must hold its own reference.
            AudioEngine::update(1.0f / 60);
            eng::ActionManager::instance().update(1.0f / 60);
            eng::AutoreleasePool::instance().drain();
        }
    }
    int salahLines() const {
        int n = 0;
        // The whole line must match; each match adds 1 through the bool to int conversion.
        for (auto& l : logLines) n += l == "path/format SALAH!";
        return n;
    }

    std::vector<std::string> logLines;
    int logHook = 0;
    DurationHost* host = nullptr;
};

fs::path ZeltoAudioTest::root;

TEST_F(ZeltoAudioTest, EffectPathsFollowTheLanguageFolderRule) {
    struct Case {
        const char* name;
        int language;
        bool autoLanguage;
        bool effectOn;
        // The path already holds the root; only ".ogg" is added.
        bool rawPath;
        std::string path;
        std::string file;  // what the audio engine is asked to play; empty: not asked
        // Differs from a non-empty file in one case: without language lookup the engine is asked
        // for a common file that does not exist, so the call is recorded but no sound starts.
        bool starts;
        // Whether the lookup logs its line for a sound it cannot find. This is expected even with
        // effects off, because the lookup comes before the switch is checked.
        bool salah;
    };
    const std::string r = rootPath();
    const Case cases[] = {
        {"only in English voices, English", LANG_EN, true, true, false, "sfx/quest_only_en",
         r + "sfx/voices_en/quest_only_en.ogg", true, false},
        {"only in English voices, Indonesian", LANG_IN, true, true, false, "sfx/quest_only_en", "", false, true},
        {"only in Indonesian voices, Indonesian", LANG_IN, true, true, false, "sfx/quest_only_id",
         r + "sfx/voices_id/quest_only_id.ogg", true, false},
        {"common file wins, English", LANG_EN, true, true, false, "sfx/quest_common", r + "sfx/quest_common.ogg", true,
         false},
        {"common file, Indonesian", LANG_IN, true, true, false, "sfx/touch", r + "sfx/touch.ogg", true, false},
        {"missing everywhere", LANG_EN, true, true, false, "sfx/nothing", "", false, true},
        {"effects off", LANG_EN, true, false, false, "sfx/touch", "", false, false},
        {"effects off and missing: classified first", LANG_EN, true, false, false, "sfx/nothing", "", false, true},
        {"no language lookup: common path taken as is", LANG_EN, false, true, false, "sfx/quest_only_en",
         r + "sfx/quest_only_en.ogg", false, false},
        {"raw path ignores root and switch", LANG_EN, true, false, true, r + "sfx/touch", r + "sfx/touch.ogg", true,
         false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        GlobalVar::setLanguage(c.language);
        ZeltoAudio::setAutoLanguage(c.autoLanguage);
        ZeltoAudio::setEffectEnabled(c.effectOn);
        logLines.clear();
        records();
        int id = ZeltoAudio::playEffect(c.path, 0.3f, false, c.rawPath);
        Records plays = only(records(), "play2d");
        if (c.file.empty()) {
            EXPECT_TRUE(plays.empty());
        } else {
            ASSERT_EQ(plays.size(), 1u);
            EXPECT_EQ(plays[0].path, c.file);
            EXPECT_FLOAT_EQ(plays[0].volume, 1.0f);  // the volume argument is not applied
        }
        // A negative id means that nothing started.
        EXPECT_EQ(id >= 0, c.starts);
        EXPECT_EQ(salahLines(), c.salah ? 1 : 0);
        if (c.starts) {
            EXPECT_EQ(ZeltoAudio::_effectsId.back(), id);
        }
        // Leaves no sound running into the next case.
        ZeltoAudio::stopAllEffects();
    }
}

// The voices folder goes in right after "sfx", so deeper folders stay behind it: "sfx/uix/a.ogg"
// becomes "sfx/voices_en/uix/a.ogg". With language lookup on, ".ogg" is added only when absent;
// with it off, it is added regardless, while the language folder is still used. Inputs with
// nothing after "sfx" give the folder name itself plus ".ogg".
TEST_F(ZeltoAudioTest, NewPathTable) {
    struct Case {
        int language;
        bool autoLanguage;
        std::string in;
        std::string out;  // after the resource root
    };
    const Case cases[] = {
        {LANG_IN, true, "sfx/quest_bermain1a.ogg", "sfx/voices_id/quest_bermain1a.ogg"},
        {LANG_EN, true, "sfx/quest_bermain1a.ogg", "sfx/voices_en/quest_bermain1a.ogg"},
        {LANG_EN, true, "sfx/uix/a.ogg", "sfx/voices_en/uix/a.ogg"},
        {LANG_EN, false, "sfx/x.ogg", "sfx/voices_en/x.ogg.ogg"},
        {LANG_EN, true, "sfx/abc", "sfx/voices_en/abc.ogg"},
        {LANG_IN, true, "sf", "sfx/voices_id.ogg"},
        {LANG_IN, true, "sfx", "sfx/voices_id.ogg"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.in);
        GlobalVar::setLanguage(c.language);
        ZeltoAudio::setAutoLanguage(c.autoLanguage);
        EXPECT_EQ(ZeltoAudio::getNewPath(c.in), rootPath() + c.out);
    }
    // Unlike getNewPath, this adds only the extension, neither root nor voices folder.
    EXPECT_EQ(ZeltoAudio::getFullPath("sfx/touch"), "sfx/touch.ogg");
}

TEST_F(ZeltoAudioTest, NarrationCutsThePreviousOne) {
    int first = ZeltoAudio::playNaration("sfx/nar1");
    ASSERT_GE(first, 0);
    // Played between the two narrations to show that cutting one leaves other effects alone.
    int effect = ZeltoAudio::playEffect("sfx/touch");
    int second = ZeltoAudio::playNaration("sfx/nar2");
    ASSERT_GE(second, 0);
    EXPECT_EQ(ZeltoAudio::_narationId, second);
    // The engine reports ERROR for an id it no longer plays; the tests use this as the sign that a
    // sound was stopped.
    EXPECT_EQ(AudioEngine::getState(first), AudioEngine::State::ERROR);
    EXPECT_EQ(AudioEngine::getState(second), AudioEngine::State::PLAYING);
    // Narrations sit in the effect list too, so the cut one must leave it and the new one joins at
    // the end.
    EXPECT_EQ(ZeltoAudio::_effectsId, (std::vector<int>{effect, second}));

    Records rs = records();
    std::vector<std::pair<std::string, int>> calls;
    for (auto& r : rs) calls.emplace_back(r.op, r.id);
    // The leading stop with -1 shows that playNaration stops the previous id without first
    // checking that there is one. The second narration stops the first before it starts.
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, int>>{
                         {"stop", -1}, {"play2d", first}, {"play2d", effect}, {"stop", first}, {"play2d", second}}));

    // With effects off the new narration is silent, and the running one is still cut.
    ZeltoAudio::setEffectEnabled(false);
    EXPECT_EQ(ZeltoAudio::playNaration("sfx/nar1"), -1);
    EXPECT_EQ(ZeltoAudio::_narationId, -1);
    EXPECT_EQ(AudioEngine::getState(second), AudioEngine::State::ERROR);
}

TEST_F(ZeltoAudioTest, EffectListFollowsFinishesAndStopsButNotMusic) {
    ZeltoAudio::playMainTheme();
    int music = ZeltoAudio::_musicId;
    ASSERT_GE(music, 0);
    int shortOne = ZeltoAudio::playEffect("sfx/touch");   // 0.25 s
    int voice = ZeltoAudio::playVoice("sfx/quest_only_en");  // 0.5 s
    int looped = ZeltoAudio::playEffectLoop("sfx/touch");
    EXPECT_EQ(ZeltoAudio::_effectsId, (std::vector<int>{shortOne, voice, looped}));
    // 15 frames are 0.25 s, the full length of the touch tone. The looped copy of the same file
    // has to stay listed.
    frames(15);
    EXPECT_EQ(ZeltoAudio::_effectsId, (std::vector<int>{voice, looped}));
    // 30 frames in total reach the 0.5 s end of the voice.
    frames(15);
    EXPECT_EQ(ZeltoAudio::_effectsId, (std::vector<int>{looped}));

    // Gives the list a second entry, so the order of the calls below can be checked.
    int more = ZeltoAudio::playEffect("sfx/touch");
    records();
    ZeltoAudio::pauseAllEffects();
    ZeltoAudio::resumeAllEffects();
    ZeltoAudio::stopAllEffects();
    std::vector<std::pair<std::string, int>> calls;
    for (auto& r : records()) calls.emplace_back(r.op, r.id);
    // Each call walks the list from oldest to newest, and the music id never appears among them.
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, int>>{
                         {"pause", looped}, {"pause", more}, {"resume", looped}, {"resume", more}, {"stop", looped},
                         {"stop", more}}));
    EXPECT_TRUE(ZeltoAudio::_effectsId.empty());
    EXPECT_EQ(ZeltoAudio::_musicId, music);
    EXPECT_EQ(AudioEngine::getState(music), AudioEngine::State::PLAYING);

    int extra = ZeltoAudio::playEffect("sfx/touch");
    ZeltoAudio::removeEffect(extra);
    EXPECT_TRUE(ZeltoAudio::_effectsId.empty());
    EXPECT_EQ(AudioEngine::getState(extra), AudioEngine::State::PLAYING);  // removed, not stopped
    ZeltoAudio::stop(-1);  // harmless
}

// The steps form one sequence in which each starts from the state the previous one left, so they
// cannot be reordered or run alone.
TEST_F(ZeltoAudioTest, MusicRules) {
    const std::string theme = rootPath() + "sfx/uix/ux_music_theme.ogg";
    const std::string game = rootPath() + "sfx/uix/ux_music_gameplay.ogg";
    const std::string game2 = rootPath() + "sfx/uix/ux_music_gameplay2.ogg";
    // Each step: an action, then the file the music plays afterwards ("" = none), and whether
    // this step started a new track.
    struct Step {
        const char* what;
        std::function<void()> act;
        std::string playing;
        bool started;
    };
    const Step steps[] = {
        {"main theme starts", [] { ZeltoAudio::playMainTheme(); }, theme, true},
        {"main theme again keeps it", [] { ZeltoAudio::playMainTheme(); }, theme, false},
        {"game theme replaces it", [] { ZeltoAudio::playGameTheme(); }, game, true},
        {"main theme keeps game music", [] { ZeltoAudio::playMainTheme(); }, game, false},
        {"paused music still counts as playing", [] { ZeltoAudio::pauseBackgroundMusic(); }, game, false},
        {"numbered game theme", [] { ZeltoAudio::playGameTheme(2); }, game2, true},
        {"music switched off: game theme does nothing",
         [] {
             ZeltoAudio::setMusicEnabled(false);
             ZeltoAudio::playGameTheme();
             ZeltoAudio::playGameTheme(1, 3);
         },
         game2, false},
        {"stopped", [] { ZeltoAudio::stopBackgroundMusic(); }, "", false},
        {"music off: main theme does nothing", [] { ZeltoAudio::playMainTheme(); }, "", false},
        {"music on again: main theme after a stop", [] {
             ZeltoAudio::setMusicEnabled(true);
             ZeltoAudio::playMainTheme();
         }, theme, true},
    };
    for (auto& s : steps) {
        SCOPED_TRACE(s.what);
        // Taken before the action, since a new track overwrites _musicId and the old id is needed
        // to check that it was stopped. It is -1 in the first step, which also reads as ERROR.
        int before = ZeltoAudio::_musicId;
        records();
        s.act();
        Records plays = only(records(), "play2d");
        EXPECT_EQ(plays.size(), s.started ? 1u : 0u);
        if (s.playing.empty()) {
            EXPECT_FALSE(ZeltoAudio::isBackgroundMusicPlaying());
            EXPECT_EQ(ZeltoAudio::_musicId, -1);
            EXPECT_EQ(AudioEngine::getState(before), AudioEngine::State::ERROR);
            continue;
        }
        EXPECT_TRUE(ZeltoAudio::isBackgroundMusicPlaying());
        // Only ERROR is ruled out, so that the paused step passes as well.
        ASSERT_NE(AudioEngine::getState(ZeltoAudio::_musicId), AudioEngine::State::ERROR);
        if (s.started) {
            EXPECT_EQ(plays[0].path, s.playing);
            EXPECT_TRUE(plays[0].loop);
            EXPECT_NE(ZeltoAudio::_musicId, before);
            EXPECT_EQ(AudioEngine::getState(before), AudioEngine::State::ERROR);  // the old track stopped
        } else {
            EXPECT_EQ(ZeltoAudio::_musicId, before);
        }
    }
    EXPECT_TRUE(ZeltoAudio::_effectsId.empty());  // music never joins the effect list
}

TEST_F(ZeltoAudioTest, RandomGameThemeNeverRepeatsATrack) {
    // A fixed seed makes the draws the same on each run.
    eng::Random::seed(12345);
    std::map<int, int> counts;
    // Matches no track number, so the first draw passes the repeat check.
    int previous = -1;
    for (int i = 0; i < 300; ++i) {
        records();
        ZeltoAudio::playGameTheme(1, 3);
        Records plays = only(records(), "play2d");
        // Since the same track never comes twice in a row, each call has to start a new one.
        ASSERT_EQ(plays.size(), 1u);
        const std::string& p = plays[0].path;
        // ".ogg" takes the last four characters, so the fifth from the end is the track digit.
        // This works for one-digit tracks only.
        int track = p[p.size() - 5] - '0';  // ".../ux_music_gameplayN.ogg"
        ASSERT_GE(track, 1);
        ASSERT_LE(track, 3);
        ASSERT_NE(track, previous) << "call " << i;
        EXPECT_EQ(ZeltoAudio::_lastGameTheme, track);
        previous = track;
        ++counts[track];
    }
    // All three tracks must turn up, so a draw that merely alternated between two would fail.
    EXPECT_EQ(counts.size(), 3u);
    // A one-number range cannot avoid a repeat; the draw gives up and plays it.
    ZeltoAudio::playGameTheme(2, 2);
    ZeltoAudio::playGameTheme(2, 2);
    EXPECT_EQ(ZeltoAudio::_lastGameTheme, 2);
    EXPECT_GE(ZeltoAudio::_musicId, 0);
}

TEST_F(ZeltoAudioTest, FadeStepCounts) {
    struct Case {
        float duration;
        float target;
        int steps;
        float perStep;
    };
    const Case cases[] = {{0.03f, 0.0f, 1, 1.0f}, {1.2f, 0.2f, 20, 0.04f}, {1.0f, 0.0f, 16, 1.0f / 16}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.duration);
        // Without this stop, playMainTheme would keep the running track at the volume the previous
        // case faded it to.
        ZeltoAudio::stopBackgroundMusic();
        ZeltoAudio::playMainTheme();
        ASSERT_FLOAT_EQ(AudioEngine::getVolume(ZeltoAudio::_musicId), 1.0f);
        // The reference keeps the node alive while frames() drains the pool. No scene runs here,
        // so the test calls onEnter and onExit itself.
        eng::RefPtr<eng::Node> layer(eng::Node::create());
        layer->onEnter();
        records();
        ZeltoAudio::setVolume(layer.get(), c.duration, c.target);
        EXPECT_EQ(ZeltoAudio::totalUpdate, c.steps);
        EXPECT_NEAR(ZeltoAudio::difPerUpdate, c.perStep, 1e-6);
        // Runs ten frames past the expected end, so a step too many would show up in the count
        // below.
        frames(static_cast<int>(c.steps * 0.06f * 60) + 10);
        Records sets = only(records(), "setVolume");
        ASSERT_EQ(sets.size(), static_cast<size_t>(c.steps));
        for (size_t i = 0; i < sets.size(); ++i) {
            EXPECT_EQ(sets[i].id, ZeltoAudio::_musicId);
            // Step i is counted from zero, so in the 1.2 s case the first volume is 0.96 and the
            // twentieth 0.2.
            EXPECT_NEAR(sets[i].volume, 1.0f - c.perStep * static_cast<float>(i + 1), 1e-4) << "step " << i;
        }
        EXPECT_NEAR(AudioEngine::getVolume(ZeltoAudio::_musicId), c.target, 1e-4);
        layer->onExit();
    }
}

// The fade runs as an action on the given layer, so stopping the layer's actions freezes the
// volume where it is.
TEST_F(ZeltoAudioTest, FadeBelongsToItsLayer) {
    ZeltoAudio::playMainTheme();
    eng::RefPtr<eng::Node> layer(eng::Node::create());
    layer->onEnter();
    ZeltoAudio::setVolume(layer.get(), 1.2f, 0.2f);
    // Steps fall at 0.06, 0.12 and 0.18 s, and the next would come at 0.24 s.
    frames(12);  // 0.2 s: three steps
    layer->stopAllActions();
    // Two more seconds, longer than the whole fade, so a fade still running would have moved the
    // volume on from 0.88.
    frames(120);
    EXPECT_NEAR(AudioEngine::getVolume(ZeltoAudio::_musicId), 1.0f - 3 * 0.04f, 1e-4);
    ZeltoAudio::setVolume(nullptr, 1.0f, 0.0f);  // no layer: nothing to run on, nothing happens
    layer->onExit();
}

// Preload and unload must arrive at the same file as playing does, or a sound would be cached
// under one path and released under another. The effects switch blocks both for normal paths but
// not for raw ones.
TEST_F(ZeltoAudioTest, PreloadAndUnloadResolveLikePlay) {
    struct Case {
        bool effectOn;
        bool rawPath;
        std::string path;
        std::string file;  // "" = the audio engine is not asked
    };
    const std::string r = rootPath();
    const Case cases[] = {
        {true, false, "sfx/quest_only_en", r + "sfx/voices_en/quest_only_en.ogg"},
        {true, false, "sfx/touch", r + "sfx/touch.ogg"},
        {false, false, "sfx/touch", ""},
        {true, false, "sfx/nothing", ""},
        {false, true, r + "sfx/touch", r + "sfx/touch.ogg"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        ZeltoAudio::setEffectEnabled(c.effectOn);
        records();
        ZeltoAudio::preloadEffect(c.path, c.rawPath);
        ZeltoAudio::unloadEffect(c.path, c.rawPath);
        Records rs = records();
        if (c.file.empty()) {
            // Neither call may reach the engine, whether effects are off or the file is missing.
            EXPECT_TRUE(rs.empty());
            continue;
        }
        ASSERT_EQ(rs.size(), 2u);
        EXPECT_EQ(rs[0].op, "preload");
        EXPECT_EQ(rs[0].path, c.file);
        EXPECT_EQ(rs[1].op, "uncache");
        EXPECT_EQ(rs[1].path, c.file);
    }
}

TEST_F(ZeltoAudioTest, DurationComesFromTheHost) {
    // The host's answer wins over the 99.0 passed in.
    EXPECT_FLOAT_EQ(ZeltoAudio::getDuration("sfx/touch", 99.0f), 2.5f);
    // The host is given the path with its extension but without the resource root.
    EXPECT_EQ(host->asked, std::vector<std::string>{"sfx/touch.ogg"});
}

TEST_F(ZeltoAudioTest, EndStopsEverything) {
    ZeltoAudio::playMainTheme();
    int fx = ZeltoAudio::playEffect("sfx/touch");
    records();
    ZeltoAudio::end();
    // Exactly one end call has to reach the backend; the effect and the music must then both be
    // gone.
    EXPECT_EQ(only(records(), "end").size(), 1u);
    EXPECT_EQ(AudioEngine::getState(fx), AudioEngine::State::ERROR);
    EXPECT_EQ(AudioEngine::getState(ZeltoAudio::_musicId), AudioEngine::State::ERROR);
}

} // namespace
