/*
 * Builds the surroundings a gui test runs in and gives the test its hands and eyes. SetUp replaces
 * the process-wide services (store, audio back end, host, search path, director) and starts a
 * scene; TearDown takes them down again, so tests do not see each other's state. Input helpers
 * feed the event dispatcher directly, and time moves only when a test steps it. Audio records
 * leave the back end when they are taken, so every reader first moves them into audioLog and then
 * filters that log; only takeAudio empties it.
 */
#pragma once
// Scene-level fixture for the dialog manager, the curtain, the overlay and the dialogs: a
// folder of tiny generated resources (pictures, skeletons, Ogg sounds) made once per run, a
// fresh store, the recording audio back end, the desktop host keeping analytics in memory, and
// a running scene whose main layer (tag 1) counts the touches and keys that reach it. Time is
// stepped frame by frame at 1/60 s.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scenes/harness/SceneHarness.h"
#include "Classes/audio/ZeltoAudio.h"
#include "Classes/gui/MessageOverlay.h"
#include "Classes/gui/ZeltoGUI.h"
#include "Classes/host/backend/HostBackend.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/CustomVar.h"
#include "Classes/shell/GlobalVar.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/recording/RecordingAudioBackend.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/events/EventDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/storage/UserDefault.h"
#include "host/desktop/DesktopHost.h"
#include "unit/audio/OggTestFiles.h"

namespace guitest {

// Every picture the code under test asks for (under "gfx/" unless raw), with a size.
struct Picture {
    // Relative to the resource folder, with the "gfx/" already in it where it applies.
    std::string path;
    int w, h;
};

// The list decides which picture files exist in the test folder: a picture the code under test
// newly asks for has to be added here.
inline std::vector<Picture> pictures() {
    std::vector<Picture> p = {
        {"gfx/Curtain.png", 600, 768},
        {"gfx/Title.png", 400, 200},
        {"gfx/PanelDialog.png", 600, 400},
        {"gfx/PanelBintang.png", 160, 60},
        {"gfx/ButtonClose.png", 80, 80},
        {"gfx/ButtonMenu.png", 100, 100},
        {"gfx/ButtonReplay.png", 100, 100},
        {"gfx/TKB0700_DialogParentalGate/PanelValidasi.png", 520, 700},
        {"gfx/TKB0700_DialogResultBintang/Bintang.png", 120, 120},
        {"particles/PartikelBintang.png", 8, 8},
    };
    for (int d = 0; d <= 9; ++d)
        p.push_back({"gfx/TKB0700_DialogParentalGate/ButtonAngka" + std::to_string(d) + ".png", 90, 80});
    for (int n = 1; n <= 4; ++n) {
        p.push_back({"gfx/TKB0700_DialogResultBintang/TextResult" + std::to_string(n) + ".png", 300, 80});
        p.push_back({"gfx/TKB0700_DialogResultBintang/EN_TextResult" + std::to_string(n) + ".png", 300, 80});
    }
    for (int n = 1; n <= 16; ++n)
        p.push_back({"particles/Partikel" + std::to_string(n) + ".png", 8, 8});
    return p;
}

// Sounds with their lengths in seconds.
inline std::vector<std::pair<std::string, double>> sounds() {
    // The paths carry the extension, as played reports them, although the tests call playEffect
    // with "sfx/lose" and no ending. A length is handed to writeTone, so it decides how long the
    // sound lasts.
    std::vector<std::pair<std::string, double>> s = {
        {"sfx/uix/ui_dialog_open.ogg", 0.3},
        {"sfx/uix/ui_dialog_close.ogg", 0.3},
        {"sfx/uix/ux_music_panel.ogg", 1.0},
        {"sfx/uix/ux_music_gameplay.ogg", 2.0},
        {"sfx/uix/ux_music_gameplay1.ogg", 2.0},
        {"sfx/uix/ux_music_gameplay2.ogg", 2.0},
        {"sfx/uix/ux_result_terompet.ogg", 0.5},
        {"sfx/uix/ux_result1.ogg", 0.5},
        {"sfx/uix/ux_result2.ogg", 0.5},
        {"sfx/uix/ux_result3.ogg", 0.5},
        {"sfx/trumphet_new_year.ogg", 0.5},
        {"sfx/touch.ogg", 0.1},
        {"sfx/run.ogg", 0.4},
        {"sfx/cring.ogg", 0.2},
        {"sfx/lose.ogg", 0.5},
        {"sfx/starhit1.ogg", 0.2},
        {"sfx/starhit3.ogg", 0.2},
        {"sfx/starhit5.ogg", 0.2},
        {"sfx/chara_diza_melompat.ogg", 0.3},
        {"sfx/chara_diza_tertawa_usil1.ogg", 0.3},
        {"sfx/uix/ui_validasi_buttonangka1.ogg", 0.1},
        {"sfx/uix/ui_validasi_buttonangka2.ogg", 0.1},
        {"sfx/uix/ui_validasi_buttonangka3.ogg", 0.1},
        {"sfx/ux_result0_1.ogg", 0.8},
    };
    // Spoken words live in the language folders only.
    for (const char* lang : {"voices_id", "voices_en"}) {
        // For "voices_id" this gives "sfx/voices_id/", then ux_result1 to 4 and three variants
        // each of ux_result_bintang1 and 2: ten files per language.
        const std::string dir = std::string("sfx/") + lang + "/";
        for (int i = 1; i <= 4; ++i)
            s.push_back({dir + "ux_result" + std::to_string(i) + ".ogg", 0.8});
        for (int a = 1; a <= 3; ++a) {
            s.push_back({dir + "ux_result_bintang1_" + std::to_string(a) + ".ogg", 0.8});
            s.push_back({dir + "ux_result_bintang2_" + std::to_string(a) + ".ogg", 0.8});
        }
    }
    return s;
}

// A one-slot skeleton with the named animations (each one second long), the skin "NoSkin" and a
// bone "BoneTerompet" for the trumpet players.
inline std::string skeletonJson(const std::vector<std::string>& animations) {
    // Each animation turns the root bone from 0 to 0 degrees. Nothing moves, but the second key at
    // time 1 gives the animation its length of one second. Names go into the JSON unescaped, so
    // they must not contain quotes or backslashes; a slash as in "Setting/Idle1" is fine.
    std::string anims;
    for (const auto& a : animations) {
        if (!anims.empty())
            anims += ",";
        anims += "\"" + a +
                 "\": {\"bones\": {\"root\": {\"rotate\": [{\"time\": 0, \"angle\": 0}, {\"time\": 1, "
                 "\"angle\": 0}]}}}";
    }
    return R"({"skeleton": {"spine": "3.8.99"},
      "bones": [{"name": "root"}, {"name": "BoneTerompet", "parent": "root", "x": 40, "y": 120, "rotation": 30}],
      "slots": [{"name": "body", "bone": "root", "attachment": "body"}],
      "skins": {"default": {"body": {"body": {"path": "body", "width": 100, "height": 200}}}, "NoSkin": {}},
      "animations": {)" +
           anims + "}}";
}

// Describes one 64 x 64 page with the single region "body". That name has to match the attachment
// path in skeletonJson, and the size has to match the page picture resourceDir writes.
inline std::string atlasText(const std::string& page) {
    return "\n" + page +
           "\nsize: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\nbody\n  rotate: false\n"
           "  xy: 0, 0\n  size: 32, 64\n  orig: 32, 64\n  offset: 0, 0\n  index: -1\n";
}

// Writes a picture of one opaque colour, making its folder first. Returns false when the surface
// cannot be created or the file cannot be saved; the surface is freed in both outcomes of the
// save.
inline bool writePng(const std::filesystem::path& file, int w, int h) {
    std::filesystem::create_directories(file.parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s)
        return false;
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 120, 60, 255));
    bool ok = IMG_SavePNG(s, file.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

inline void writeText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the function returns.
    std::ofstream(file, std::ios::binary) << text;
}

// The resource folder, made once per test program.
inline const std::filesystem::path& resourceDir() {
    // A static local is initialised once, so the first caller pays for writing all files and later
    // ones just get the path.
    static std::filesystem::path dir = [] {
        // The process id keeps test programs running side by side apart. Ids are reused, so a
        // folder left by an earlier run is removed before anything is written.
        auto d = std::filesystem::temp_directory_path() / ("zelto_gui_res_" + std::to_string(getpid()));
        std::filesystem::remove_all(d);
        for (const auto& p : pictures())
            writePng(d / p.path, p.w, p.h);
        for (const auto& [path, seconds] : sounds()) {
            // writePng and writeText make their own folders; for the tones it is done here.
            std::filesystem::create_directories((d / path).parent_path());
            testaudio::writeTone((d / path).string(), seconds);
        }
        const std::map<std::string, std::vector<std::string>> skeletons = {
            {"DizaResult",
             {"Result3_Bagus", "Result4_Hebat", "Result2_Pintar", "Result1_LuarBiasa", "EN_Result4_Hebat",
              "EN_Result2_Pintar", "EN_Result3_Bagus", "EN_Result1_LuarBiasa"}},
            {"Dialog/Diza", {"Setting/Idle1", "Setting/Idle2"}},
            {"ResultTogether", {"ResultDepan"}},
            {"BicaDepan", {"Terompet"}},
            {"KabiDepan", {"Terompet"}},
        };
        for (const auto& [name, anims] : skeletons) {
            writeText(d / "spine" / (name + ".json"), skeletonJson(anims));
            // An atlas names its page by file name alone and the picture lies beside it. For
            // "Dialog/Diza" the page is "Diza.png", written to spine/Dialog next to Diza.atlas.
            const std::string page = std::filesystem::path(name).filename().string() + ".png";
            writeText(d / "spine" / (name + ".atlas"), atlasText(page));
            writePng((d / "spine" / name).parent_path() / page, 64, 64);
        }
        return d;
    }();
    return dir;
}

// An instance has to outlive the last test: resourceDir remembers its path and does not write the
// files a second time after they are deleted.
struct Cleanup {
    ~Cleanup() { std::filesystem::remove_all(resourceDir()); }
};

// The main layer of the test scene: counts what reaches it.
class ProbeLayer : public eng::Layer {
public:
    static ProbeLayer* create() {
        auto* l = new ProbeLayer();
        l->init();
        l->autorelease();
        return l;
    }
    bool init() override {
        eng::Layer::init();
        auto* t = eng::EventListenerTouchOneByOne::create();
        // Together with the true returned below, this layer claims each touch that reaches it. Its
        // scene graph priority places it under the dialogs, so a dialog above is asked first.
        t->setSwallowTouches(true);
        t->onTouchBegan = [this](eng::Touch*, eng::Event*) {
            ++touches;
            return true;
        };
        eng::EventDispatcher::instance().addEventListenerWithSceneGraphPriority(t, this);
        auto* k = eng::EventListenerKeyboard::create();
        // Only the release is counted, so a full press and release by backKey adds one.
        k->onKeyReleased = [this](eng::KeyCode, eng::Event*) { ++keys; };
        eng::EventDispatcher::instance().addEventListenerWithSceneGraphPriority(k, this);
        return true;
    }
    int touches = 0;
    int keys = 0;
};

class GuiTest : public scenes::SceneHarness {
protected:
    void SetUp() override {
        res_ = resourceDir();
        // Process id and test name give each test its own store. The name of a parameterised test
        // contains a slash, as in "Rules/0", so the path can be one level deeper;
        // create_directories makes every level.
        dir_ = std::filesystem::temp_directory_path() /
               ("zelto_gui_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        eng::UserDefault::setStorePath((dir_ / "store.sqlite").string());
        // Any instance from before is dropped after the path is set, so the next use opens the
        // store in the new folder.
        eng::UserDefault::destroyInstance();

        eng::FileUtils::getInstance()->setSearchPaths({res_.string() + "/"});
        ZeltoRes::respath = res_.string() + "/";
        eng::AudioEngine::setBackend(std::make_unique<eng::RecordingAudioBackend>());
        // Not owned: the engine holds the back end, and this pointer is good until TearDown sets
        // another one. The same goes for host_, which is taken before the unique_ptr is moved
        // away.
        audio_ = eng::AudioEngine::getBackend();
        auto host = std::make_unique<zelto::desktop::DesktopHost>(zelto::desktop::DesktopHostSettings{});
        host_ = host.get();
        zelto::host::setHostBackend(std::move(host));
        // The hook captures this test object, so TearDown must remove it before the object is
        // gone.
        logHook_ = eng::addLogHook([this](const std::string& l) { logLines.push_back(l); });
        // A fixed seed makes random choices in the code under test the same on every run.
        eng::Random::seed(1234);

        eng::Director::reset();
        scenes::resetGameState();
        auto* d = eng::Director::getInstance();
        GlobalVar::winSize = d->getWinSize();
        // Half the width beyond 1024: a window 1366 wide gives 171, one 1024 wide gives 0.
        GlobalVar::relativeSize = eng::Vec2((GlobalVar::winSize.width - 1024) * 0.5f, 0);
        GlobalVar::language = LANG_EN;

        scene = eng::Scene::create();
        main = ProbeLayer::create();
        main->setTag(1);
        scene->addChild(main);
        d->runWithScene(scene);
        // One frame gets the scene running. The records of this start are then thrown away, so a
        // test sees only what it causes itself.
        seconds(1.0f / 60);
        takeAudio();
        host_->takeAnalytics();
    }

    // The order matters: the nodes go first, through the director and the pool, while audio and
    // host are still there for their cleanup. Then the back ends are removed, and the store is
    // dropped before its folder is deleted.
    void TearDown() override {
        scenes::resetGameState();
        eng::Director::reset();
        eng::EventDispatcher::instance().removeAllEventListeners();
        // Closing a dialog switches the dispatcher off for half a second; a test ending within
        // that time would leave the next one without input.
        eng::EventDispatcher::instance().setEnabled(true);
        eng::AutoreleasePool::instance().drain();
        eng::AudioEngine::end();
        eng::AudioEngine::setBackend(nullptr);
        zelto::host::setHostBackend(nullptr);
        eng::removeLogHook(logHook_);
        ZeltoRes::unloadAllSkeletonData();
        eng::TextureCache::instance().removeAllTextures();
        eng::UserDefault::destroyInstance();
        eng::UserDefault::setStorePath("");
        ZeltoRes::respath.clear();
        std::filesystem::remove_all(dir_);
    }

    // Every frame's audio records, stamped with the frame.
    void onFrame() override {
        ++frame_;
        for (auto& r : audio_->takeRecords())
            audioLog.push_back({r, frame_});
    }
    int frame() const { return frame_; }

    // Drains the back end before clearing, because sounds started since the last frame are not in
    // the log yet and would otherwise turn up in the next query.
    void takeAudio() {
        for (auto& r : audio_->takeRecords())
            audioLog.push_back({r, frame_});
        audioLog.clear();
    }
    // Sounds started since the last takeAudio, as paths relative to the resource folder.
    std::vector<std::string> played() {
        // Sounds started in the current frame have not passed through onFrame, so they are fetched
        // here. The log is kept, so asking twice gives the same answer.
        for (auto& r : audio_->takeRecords())
            audioLog.push_back({r, frame_});
        std::vector<std::string> out;
        for (auto& e : audioLog)
            if (e.rec.op == "play2d")
                out.push_back(relative(e.rec.path));
        return out;
    }
    bool wasPlayed(const std::string& rel) {
        auto p = played();
        return std::find(p.begin(), p.end(), rel) != p.end();
    }
    std::string relative(const std::string& full) const {
        const std::string root = res_.string() + "/";
        // Searching from position 0 only makes this a prefix test: with root "/tmp/res/",
        // "/tmp/res/sfx/touch.ogg" becomes "sfx/touch.ogg", and a path from elsewhere comes back
        // whole.
        return full.rfind(root, 0) == 0 ? full.substr(root.size()) : full;
    }
    // Ops of the audio engine since the last takeAudio ("pause", "stopAll", ...), with ids.
    std::vector<eng::AudioBackend::Record> ops(const std::string& op) {
        // Called only to move pending records into the log; its result is not used.
        played();
        std::vector<eng::AudioBackend::Record> out;
        for (auto& e : audioLog)
            if (e.rec.op == op)
                out.push_back(e.rec);
        return out;
    }

    std::vector<zelto::desktop::AnalyticsRecord> analytics() { return host_->takeAnalytics(); }

    // Input as the platform layer delivers it.
    void tap(const eng::Vec2& at, int id = 1) {
        // Both phases are sent at the same point with no frame between them, so what a tap
        // triggers has already started when this returns.
        auto& d = eng::EventDispatcher::instance();
        d.dispatchTouch(eng::TouchPhase::BEGAN, id, at);
        d.dispatchTouch(eng::TouchPhase::ENDED, id, at);
    }
    void tapNode(eng::Node* n) {
        // Takes the middle of the node in its own coordinates and converts it, so the tap also
        // lands when a parent is moved or scaled.
        tap(n->convertToWorldSpace(eng::Vec2(n->getContentSize().width / 2, n->getContentSize().height / 2)));
    }
    void backKey() {
        auto& d = eng::EventDispatcher::instance();
        d.dispatchKey(eng::KeyCode::KEY_BACK, true);
        d.dispatchKey(eng::KeyCode::KEY_BACK, false);
    }
    // Searches all lines since SetUp for a substring; the list is not emptied during a test.
    bool logged(const std::string& part) const {
        for (auto& l : logLines)
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }

    eng::Scene* scene = nullptr;
    // A raw pointer to a node the scene owns. A test that replaces the scene has to set it anew or
    // clear it.
    ProbeLayer* main = nullptr;
    std::vector<std::string> logLines;
    struct Entry {
        eng::AudioBackend::Record rec;
        // The value of frame() when the record was fetched, for tests that care when a sound
        // began.
        int frame;
    };
    std::vector<Entry> audioLog;

private:
    std::filesystem::path res_, dir_;
    eng::AudioBackend* audio_ = nullptr;
    zelto::desktop::DesktopHost* host_ = nullptr;
    int logHook_ = 0;
    int frame_ = 0;
};

} // namespace guitest
