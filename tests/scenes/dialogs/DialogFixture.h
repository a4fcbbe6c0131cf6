#pragma once
// A headless game for dialog tests: a resource folder with small pictures, skeletons and sounds
// under every name the dialogs ask for, a fresh user-data store per test, the recording audio
// back end, the desktop host (its analytics and host-call records), and a running scene whose
// main layer (tag 1) the dialogs open over. Time advances in 1/60 s frames through the director.
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scenes/harness/SceneHarness.h"
#include "Classes/audio/ZeltoAudio.h"
#include "Classes/dialogs/FeedbackSystem.h"
#include "Classes/dialogs/TKB0700_DialogFeedback.h"
#include "Classes/gui/MessageOverlay.h"
#include "Classes/gui/ZeltoGUI.h"
#include "Classes/host/backend/HostBackend.h"
#include "Classes/host/backend/HostCallLog.h"
#include "Classes/persistence/ZeltoUserData.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/GlobalVar.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/recording/RecordingAudioBackend.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/events/EventDispatcher.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/FontCache.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TextField.h"
#include "engine/storage/UserDefault.h"
#include "host/desktop/DesktopHost.h"
#include "net/LoopbackHttpServer.h"
#include "unit/audio/OggTestFiles.h"

namespace dialogtest {

namespace fs = std::filesystem;

// An absolute path, so the machine that runs the tests must have this font installed there.
// SetUp() makes it the default font.
inline const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Every picture the dialogs use, with a size that keeps the layouts apart.
struct Picture {
    // Path below the gfx folder. It may hold a subfolder, which writePng() creates.
    const char* name;
    int w, h;
};
// The plain and EN_ versions of a picture have the same size here, so a change of language does
// not change the size of a button or title.
inline const Picture kPictures[] = {
    {"PanelDialog.png", 600, 400},
    {"ButtonClose.png", 60, 60},
    {"ButtonReview.png", 160, 70},
    {"ButtonTidak.png", 160, 70},
    {"EN_ButtonTidak.png", 160, 70},
    {"ButtonKeluar.png", 160, 70},
    {"EN_ButtonKeluar.png", 160, 70},
    {"Title.png", 300, 100},
    {"TKB0700_DialogFeedback/PanelFeedback.png", 700, 200},
    {"TKB0700_DialogFeedback/TextTitleFeedback.png", 300, 50},
    {"TKB0700_DialogFeedback/EN_TextTitleFeedback.png", 300, 50},
    {"TKB0700_DialogFeedback/IconDizaFeedback.png", 60, 60},
    {"TKB0700_DialogFeedback/ButtonKirim.png", 160, 70},
    {"TKB0700_DialogFeedback/EN_ButtonKirim.png", 160, 70},
    {"TKB0700_DialogRating/Bintang1.png", 70, 70},
    {"TKB0700_DialogRating/Bintang2.png", 70, 70},
    {"TKB0700_DialogRating/TextRating.png", 300, 50},
    {"TKB0700_DialogRating/EN_TextRating.png", 300, 50},
    {"TKB0700_DialogReview/TextReview.png", 300, 150},
    {"TKB0700_DialogReview/EN_TextReview.png", 300, 150},
    {"TKB0700_DialogReview/TitleReview.png", 300, 60},
    {"TKB0700_DialogReview/EN_TitleReview.png", 300, 60},
    {"TKB0700_DialogReview/ButtonBagikan.png", 160, 70},
    {"TKB0700_DialogReview/EN_ButtonBagikan.png", 160, 70},
    {"TKB0700_DialogExit/ButtonKosongan.png", 199, 70},
    {"internal/PanelIconAds.png", 100, 60},
    {"TKB0700_DialogParentalGate/PanelValidasi.png", 600, 600},
    {"TKB0700_DialogParentalGate/ButtonAngka0.png", 90, 80},
    {"TKB0700_DialogParentalGate/ButtonAngka1.png", 90, 80},
    {"TKB0700_DialogParentalGate/ButtonAngka2.png", 90, 80},
    {"TKB0700_DialogParentalGate/ButtonAngka3.png", 90, 80},
    {"TKB0700_DialogParentalGate/ButtonAngka4.png", 90, 80},
    {"TKB0700_DialogParentalGate/ButtonAngka5.png", 90, 80},
    {"TKB0700_DialogParentalGate/ButtonAngka6.png", 90, 80},
    {"TKB0700_DialogParentalGate/ButtonAngka7.png", 90, 80},
    {"TKB0700_DialogParentalGate/ButtonAngka8.png", 90, 80},
    {"TKB0700_DialogParentalGate/ButtonAngka9.png", 90, 80},
};

// Every sound the dialogs, the dialog manager and the farewell scene play.
inline const char* kSounds[] = {
    "sfx/touch", "sfx/bubble_pop2", "sfx/bubbling", "sfx/char/Diza_Benar", "sfx/uix/ui_dialog_open",
    "sfx/uix/ui_dialog_close", "sfx/uix/ux_music_panel", "sfx/uix/ux_music_theme", "sfx/diza_bye", "sfx/chara_diza_melompat", "sfx/chara_diza_tertawa_usil1",
};

// A skeleton of one 40 x 40 box whose animations last the given seconds (a bone turns).
inline std::string skeletonJson(const std::vector<std::pair<std::string, float>>& animations) {
    // Collects the entries of the animations object, one per pair, in the order given.
    std::string anims;
    for (auto& [name, seconds] : animations) {
        // JSON allows a comma only between entries, so it goes in front of each one but the first.
        if (!anims.empty()) anims += ",";
        // Both keys hold angle 0, so the pose stays still. The time of the second key alone gives
        // the length: {"Auto1", 0.5f} writes keys at 0 and 0.500000.
        anims += "\"" + name + "\": {\"bones\": {\"root\": {\"rotate\": [{\"time\": 0, \"angle\": 0}, {\"time\": " +
                 std::to_string(seconds) + ", \"angle\": 0}]}}}";
    }
    // The attachment name "box" is also the region name that atlasFor() writes, and the two must
    // stay equal for the skeleton to find its picture.
    return R"({"skeleton": {"spine": "3.8.99", "width": 40, "height": 40},
  "bones": [{"name": "root"}],
  "slots": [{"name": "body", "bone": "root", "attachment": "box"}],
  "skins": {"default": {"body": {"box": {"width": 40, "height": 40}}}, "NoSkin": {}},
  "animations": {)" +
           anims + "}}";
}

// Describes one page with one region that fills it. The 16,16 here must match the size of the PNG
// that writeSkeleton() saves.
inline std::string atlasFor(const std::string& picture) {
    return "\n" + picture + "\nsize: 16,16\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
           "box\n  rotate: false\n  xy: 0, 0\n  size: 16, 16\n  orig: 16, 16\n  offset: 0, 0\n  index: -1\n";
}

// Saves a picture of one flat colour and returns false if the surface or the file cannot be made.
// Callers assert on the result, so a bad resource folder shows up before any dialog opens.
inline bool writePng(const fs::path& path, int w, int h) {
    fs::create_directories(path.parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    // The first and last bytes are both ff, so the pixels are opaque whichever end of the value
    // holds alpha.
    SDL_FillRect(s, nullptr, 0xff8080ff);
    // IMG_SavePNG returns 0 on success. The result is kept in a variable so that the surface is
    // freed on failure too.
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

// Base of the dialog test suites. The input and record helpers are mostly static because they work
// on the engine's global objects, which is also why SetUp() and TearDown() must put back so much
// shared state.
class DialogTest : public scenes::SceneHarness {
protected:
    // One folder shared by the suites derived from this class. Each suite fills it before its
    // first test and deletes it after its last.
    static fs::path root;

    // An ASSERT here ends only this function, so after a failed write the files that follow are
    // not made.
    static void SetUpTestSuite() {
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        root = fs::temp_directory_path() / ("zelto_dialogs_" + std::to_string(::getpid()));
        // Clears what an earlier run with the same process id may have left behind.
        fs::remove_all(root);
        for (const Picture& p : kPictures) ASSERT_TRUE(writePng(root / "gfx" / p.name, p.w, p.h)) << p.name;
        for (const char* s : kSounds) {
            fs::path f = root / (std::string(s) + ".ogg");
            fs::create_directories(f.parent_path());
            ASSERT_TRUE(testaudio::writeTone(f.string(), 0.2)) << s;
        }
        writeSkeleton("Review", {{"Idle", 1.0f}, {"Auto1", 0.5f}, {"Auto2", 0.5f}});
        writeSkeleton("Dialog/Diza", {{"Setting/Idle1", 1.0f}, {"Setting/Idle2", 1.0f}, {"Setting/Ngomong", 0.5f}});
        // Long enough that the farewell does not end the program within a test.
        writeSkeleton("DizaByeBye", {{"ByeByeOpening", 30.0f}, {"ByeByeLoop", 30.0f}});
    }
    static void TearDownTestSuite() { fs::remove_all(root); }

    // Writes the three files of a skeleton: JSON, atlas and page picture. A failed assertion
    // returns to SetUpTestSuite(), which carries on with the next skeleton.
    static void writeSkeleton(const std::string& name, const std::vector<std::pair<std::string, float>>& anims) {
        fs::path json = root / "spine" / (name + ".json");
        fs::create_directories(json.parent_path());
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement.
        std::ofstream(json) << skeletonJson(anims);
        // Only the last part of the name is used, because the atlas names its page relative to its
        // own folder. "Dialog/Diza" gives "Diza.png", saved in spine/Dialog beside the atlas.
        std::string picture = fs::path(name).filename().string() + ".png";
        std::ofstream(root / "spine" / (name + ".atlas")) << atlasFor(picture);
        ASSERT_TRUE(writePng(json.parent_path() / picture, 16, 16));
    }

    // Order matters: the engine is reset first, then store, audio and host are replaced, and only
    // then does the scene start, so nothing in it meets objects of an earlier test.
    void SetUp() override {
        eng::Director::reset();
        eng::FontCache::setDefaultFontFile(kFont);
        eng::FileUtils::getInstance()->setSearchPaths({root.string()});
        eng::FileUtils::getInstance()->setWritablePath((root / "writable").string() + "/");
        // Named after the running test, for example store-IndonesianThanks.sqlite.
        store = root / ("store-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                        ".sqlite");
        // A test that is repeated in the same process starts without the data saved by its
        // previous round.
        fs::remove(store);
        eng::UserDefault::setStorePath(store.string());
        // The old instance is dropped after the path has changed and before ZeltoUserData::init(),
        // so user data does not go on using the previous test's store.
        eng::UserDefault::destroyInstance();
        ZeltoUserData::init();
        ZeltoUserData::SaveStringData("resourcespath", root.string() + "/");
        // A static value that would otherwise carry over from an earlier test.
        ZeltoRes::respath.clear();
        // A fixed seed gives the engine's random numbers the same start in each test.
        eng::Random::seed(7);

        eng::AudioEngine::setBackend(std::make_unique<eng::RecordingAudioBackend>());
        // These ids are static and refer to sounds of the previous back end. The tests read a
        // music id of -1 as "no music".
        ZeltoAudio::_musicId = -1;
        ZeltoAudio::_narationId = -1;
        ZeltoAudio::_effectsId.clear();
        ZeltoAudio::setMusicEnabled(true);
        ZeltoAudio::setEffectEnabled(true);

        zelto::desktop::DesktopHostSettings hs;
        hs.packageName = "com.example.robots";
        hs.deviceModel = "Test Phone";
        hs.osVersion = "14";
        host = new zelto::desktop::DesktopHost(hs);
        // Ownership passes to the backend slot here. The plain pointer in host stays behind only
        // so that tests can read the records.
        zelto::host::setHostBackend(std::unique_ptr<zelto::host::HostBackend>(host));
        zelto::host::HostCallLog::clear();

        scenes::SceneHarness::SetUp();
        // Feedback requests fail on this machine instead of reaching a server. Their addresses can
        // still be checked, because the send observer notes them.
        FeedbackSystem::setServiceBaseForTests("http://127.0.0.1:" + std::to_string(unusedPort()));

        // Tests that tap or compare fixed coordinates count on this window size.
        GlobalVar::winSize = eng::Size(1024, 768);
        GlobalVar::relativeSize = eng::Vec2(0, 0);
        GlobalVar::setLanguage(LANG_EN);
        GlobalVar::getLanguage();

        // Both callbacks capture this fixture, so TearDown() must remove them before the object is
        // gone.
        logHook = eng::addLogHook([this](const std::string& l) { logLines.push_back(l); });
        httpObserver = eng::network::HttpClient::getInstance()->addSendObserver(
            [this](const eng::network::HttpRequest& r) { httpUrls.push_back(r.getUrl()); });

        scene = eng::Scene::create();
        mainLayer = eng::Layer::create();
        mainLayer->setTag(1);
        scene->addChild(mainLayer);
        eng::Director::getInstance()->runWithScene(scene);
        frames();
        // The result is dropped on purpose: sounds recorded while the scene started must not
        // appear in a test's first check.
        records();
    }

    // Undoes SetUp() from the outside in: callbacks first, then overlay and scene, then the
    // services they use, and the store file last.
    void TearDown() override {
        eng::network::HttpClient::getInstance()->removeSendObserver(httpObserver);
        eng::removeLogHook(logHook);
        ZeltoGUI::hideMessageOverlay();
        scenes::SceneHarness::TearDown();
        eng::Director::reset();
        // Objects held only by the pool are released now, while the audio and host back ends still
        // exist for their destructors.
        eng::AutoreleasePool::instance().drain();
        eng::network::HttpClient::destroyInstance();
        eng::AudioEngine::end();
        eng::AudioEngine::setBackend(nullptr);
        // The host object goes away with its slot, so the host pointer must not be used below this
        // line.
        zelto::host::setHostBackend(nullptr);
        FeedbackSystem::setServiceBaseForTests("");
        eng::TextureCache::instance().removeAllTextures();
        ZeltoRes::unloadAllSkeletonData();
        // The instance is dropped before its file is deleted further down.
        eng::UserDefault::destroyInstance();
        eng::UserDefault::setStorePath("");
        fs::remove(store);
    }

    // A loopback port nothing listens on: requests to it fail at once and quietly.
    static int unusedPort() { return testnet::LoopbackHttpServer::unusedPort(); }

    // The id tells fingers apart, so the phases of one touch must use the same id.
    static void touch(eng::TouchPhase phase, eng::Vec2 at, int id = 1) {
        eng::EventDispatcher::instance().dispatchTouch(phase, id, at);
    }
    // Press and release arrive at one point with no frame between them, so no scheduled action can
    // run in the middle of a tap.
    static void tap(eng::Vec2 at, int id = 1) {
        touch(eng::TouchPhase::BEGAN, at, id);
        touch(eng::TouchPhase::ENDED, at, id);
    }
    // A tap on the middle of a button, in world coordinates.
    static void tapButton(eng::MenuButton* b) {
        // A null button ends only this helper. The test goes on, so its later checks may fail as
        // well.
        ASSERT_NE(b, nullptr);
        // The middle is taken in the button's own space and then converted, so position and scale
        // of its parents count. A 160 x 70 button is hit at its local point (80, 35).
        eng::Size s = b->getContentSize();
        tap(b->convertToWorldSpace(eng::Vec2(s.width / 2, s.height / 2)));
    }
    static void backKey() {
        eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, true);
        eng::EventDispatcher::instance().dispatchKey(eng::KeyCode::KEY_BACK, false);
    }

    // Opens a dialog over the main layer and returns it as its class.
    template <class T> T* open(DIALOG_ID id) {
        // Opening only starts here. Dialogs ignore input until their opening animation ends, so
        // tests let time pass before they tap.
        ZeltoGUI::showDialog(mainLayer, id, true, false);
        // Gives null when no dialog is open or the open one has another class, so callers check
        // the result. The manager keeps ownership.
        return dynamic_cast<T*>(ZeltoGUI::_currDialog.get());
    }

    // Takes the records out of the back end, so a second call in a row returns only what was
    // recorded in between.
    static std::vector<eng::AudioBackend::Record> records() {
        return eng::AudioEngine::getBackend()->takeRecords();
    }
    // Files started since the last call, without the folder and extension ("sfx/touch").
    static std::vector<std::string> played() {
        // Built on records(), so the entries that are not file starts are dropped as well and
        // cannot be read afterwards.
        std::vector<std::string> out;
        std::string prefix = root.string() + "/";
        for (auto& r : records()) {
            if (r.op != "play2d") continue;
            std::string p = r.path;
            // Finding the prefix at position 0 means that the path starts with it. Paths outside
            // the resource folder stay whole.
            if (p.rfind(prefix, 0) == 0) p = p.substr(prefix.size());
            if (p.size() > 4 && p.compare(p.size() - 4, 4, ".ogg") == 0) p.resize(p.size() - 4);
            out.push_back(p);
        }
        return out;
    }
    static bool contains(const std::vector<std::string>& v, const std::string& s) {
        for (auto& x : v)
            if (x == s) return true;
        return false;
    }

    // Events the host received since the last call, as "event" names.
    std::vector<zelto::desktop::AnalyticsRecord> events() { return host->takeAnalytics(); }
    static std::vector<std::string> eventNames(const std::vector<zelto::desktop::AnalyticsRecord>& rs) {
        std::vector<std::string> out;
        for (auto& r : rs) out.push_back(r.event);
        return out;
    }
    // Returns the first match as a pointer into the given list. With a temporary list, as in
    // findEvent(events(), ...), it may only be compared within the same statement.
    static const zelto::desktop::AnalyticsRecord* findEvent(const std::vector<zelto::desktop::AnalyticsRecord>& rs,
                                                            const std::string& name) {
        for (auto& r : rs)
            if (r.event == name) return &r;
        return nullptr;
    }
    // Host methods called since the last call (CreativeWrapper and the analytics wrapper).
    static std::vector<zelto::host::HostCallRecord> hostCalls(const std::string& method) {
        // Empties the whole log, including calls to other methods. To check two methods after one
        // action, take the log once and search it.
        std::vector<zelto::host::HostCallRecord> out;
        for (auto& r : zelto::host::HostCallLog::take())
            if (r.method == method) out.push_back(r);
        return out;
    }

    // Unlike the other readers this one removes nothing. It searches all lines since SetUp() or
    // since the test cleared logLines.
    bool loggedSubstring(const std::string& part) const {
        for (auto& l : logLines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    fs::path store;
    // Not owned: valid from SetUp() until TearDown() clears the backend slot.
    zelto::desktop::DesktopHost* host = nullptr;
    eng::Scene* scene = nullptr;
    eng::Layer* mainLayer = nullptr;
    std::vector<std::string> logLines;
    std::vector<std::string> httpUrls;
    int logHook = -1;
    int httpObserver = -1;
};

// Being inline, the definition can stand in a header that several test files include and still be
// one variable.
inline fs::path DialogTest::root;

} // namespace dialogtest
