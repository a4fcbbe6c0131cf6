#pragma once
// Runs a real scene of the game headless on the generated content set: a view of a chosen
// screen size with the game's design resolution, a fresh store in a temporary folder, the
// recording audio back end, frames stepped at 1/60 s and touches injected through the event
// dispatcher at the world positions the node tree reports. Time and the reset of the game's
// global state come from the scene-test harness. A missing content set fails the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/dialogs/FeedbackSystem.h"
#include "Classes/gui/ZeltoGUI.h"
#include "Classes/persistence/ZeltoUserData.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/CustomVar.h"
#include "Classes/app/GameApp.h"
#include "scenes/harness/SceneHarness.h"
#include "Classes/shell/GlobalVar.h"
#include "Classes/shell/SceneMembers.h"
#include "Classes/scene/ZeltoScene.h"
#include "Classes/workshop/WorkshopStep.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/recording/RecordingAudioBackend.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/View.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/storage/UserDefault.h"

namespace scenetest {

using scenes::kDt;

// Screen sizes in pixels; the design resolution turns them into visible widths.
inline const eng::Size kScreen16x9{1280, 720}; // visible 1365.3 x 768
inline const eng::Size kScreen4x3{1024, 768};  // visible 1024 x 768
inline const eng::Size kScreenWide{1843, 768}; // wider than 2.17 : 1: show-all, 1664 x 768

class SceneTest : public scenes::SceneHarness {
protected:
    void SetUp() override {
        const char* bin = std::getenv("ZELTO_BINARY_DIR");
        content_ = std::filesystem::path(bin ? bin : "") / "content" / "gen";
        if (!bin || !std::filesystem::exists(content_ / "gfx")) {
            GTEST_FAIL() << "no generated content set at " << content_
                         << " (configure with -DZELTO_BUILD_CONTENT=ON and build the content target)";
        }
        dir_ = std::filesystem::temp_directory_path() /
               ("scenes-workshop-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "writable");
        scenes::SceneHarness::SetUp(); // the launch values first, then this test's setting

        eng::FileUtils::getInstance()->setWritablePath((dir_ / "writable").string());
        eng::FileUtils::getInstance()->setSearchPaths({content_.string()});
        eng::UserDefault::setStorePath((dir_ / "store.sqlite").string());
        eng::UserDefault::destroyInstance();
        ZeltoUserData::init();
        FeedbackSystem::init(); // the launch counts one use: no invitation is due
        ZeltoRes::respath = content_.string() + "/";
        ZeltoUserData::SaveStringData("resourcespath", ZeltoRes::respath);
        GlobalVar::setLanguage(LANG_EN);
        GlobalVar::getLanguage();

        eng::AudioEngine::setBackend(std::make_unique<eng::RecordingAudioBackend>());
        ZeltoAudio::setMusicEnabled(true);
        ZeltoAudio::setEffectEnabled(true);

        logHook_ = eng::addLogHook([this](const std::string& l) { logLines.push_back(l); });
        setScreen(kScreen16x9);
    }

    void TearDown() override {
        forgetMoments();
        if (dir_.empty())
            return;
        eng::removeLogHook(logHook_);
        eng::Director::reset();
        eng::AutoreleasePool::instance().drain();
        scenes::SceneHarness::TearDown();
        eng::AudioEngine::end();
        eng::UserDefault::destroyInstance();
        eng::UserDefault::setStorePath("");
        std::filesystem::remove_all(dir_);
    }

    // A fresh director with a view of this screen size and the layout globals of the launch.
    void setScreen(const eng::Size& pixels) {
        eng::Director::reset();
        auto* d = eng::Director::getInstance();
        d->setView(std::make_unique<eng::View>("scene test", pixels));
        d->setAnimationInterval(1.0 / 60.0);
        GameApp::setupDesignResolution();
    }

    void run(eng::Scene* scene) {
        eng::Director::getInstance()->runWithScene(scene);
        frames(1);
    }


    template <class T> static T* layer() {
        return dynamic_cast<T*>(eng::Director::getInstance()->getMainLayer());
    }
    static std::string runningClass() {
        eng::Node* l = eng::Director::getInstance()->getMainLayer();
        return l ? l->getClassName() : "";
    }

    // ---- touches ----
    static void touch(eng::TouchPhase phase, const eng::Vec2& at, int id = 1) {
        eng::EventDispatcher::instance().dispatchTouch(phase, id, at);
    }
    // Finger down, held for some frames, lifted at the same place.
    void tap(const eng::Vec2& at, int holdFrames = 1, int id = 1) {
        touch(eng::TouchPhase::BEGAN, at, id);
        frames(holdFrames);
        touch(eng::TouchPhase::ENDED, at, id);
        frames(1);
    }
    void tap(const eng::Node* node, int holdFrames = 1) { tap(centre(node), holdFrames); }
    // Down at `from`, moved in equal steps (one frame each), lifted at `to`.
    void drag(const eng::Vec2& from, const eng::Vec2& to, int steps = 10, int id = 1) {
        touch(eng::TouchPhase::BEGAN, from, id);
        frames(1);
        for (int i = 1; i <= steps; ++i) {
            touch(eng::TouchPhase::MOVED, from + (to - from) * (static_cast<float>(i) / steps), id);
            frames(1);
        }
        touch(eng::TouchPhase::ENDED, to, id);
        frames(1);
    }

    // ---- node tree ----
    static eng::Vec2 centre(const eng::Node* n) {
        eng::Rect b = n->getWorldBoundingBox();
        return {b.midX(), b.midY()};
    }
    static eng::Node* find(eng::Node* root, const std::string& name) {
        if (!root)
            return nullptr;
        if (root->getName() == name)
            return root;
        for (eng::Node* c : root->getChildren())
            if (eng::Node* f = find(c, name))
                return f;
        return nullptr;
    }
    static eng::Node* find(const std::string& name) {
        return find(eng::Director::getInstance()->getRunningScene(), name);
    }

    // ---- members and sounds ----
    static SceneMembers::Value member(const std::string& name) {
        SceneMembers m;
        if (auto* s = layer<ZeltoScene>())
            s->describeMembers(m);
        for (auto& [k, v] : m.items)
            if (k == name)
                return v;
        ADD_FAILURE() << "no member " << name;
        return false;
    }
    // Paths of the sounds started since the last call, relative to the resource root.
    std::vector<std::string> started() {
        std::vector<std::string> out;
        for (auto& r : eng::AudioEngine::getBackend()->takeRecords()) {
            if (r.op != "play2d")
                continue;
            std::string p = r.path;
            if (p.rfind(ZeltoRes::respath, 0) == 0)
                p = p.substr(ZeltoRes::respath.size());
            out.push_back(p);
        }
        return out;
    }
    static bool contains(const std::vector<std::string>& v, const std::string& s) {
        for (auto& x : v)
            if (x == s)
                return true;
        return false;
    }
    int countLines(const std::string& prefix) const {
        int n = 0;
        for (auto& l : logLines)
            n += l.rfind(prefix, 0) == 0;
        return n;
    }

    // ---- moments ----
    // From now on `at` is the number of the first stepped frame after which `cond` held (-1 until
    // then); frames are counted by every helper that steps them. forgetMoments() before the
    // watched nodes go.
    void watchMoment(int& at, std::function<bool()> cond) {
        at = -1;
        moments_.push_back({&at, std::move(cond)});
    }
    void forgetMoments() { moments_.clear(); }
    void onFrame() override {
        ++frameNo;
        for (auto& m : moments_)
            if (*m.at < 0 && m.cond())
                *m.at = frameNo;
    }
    int frameNo = 0;

    std::vector<std::string> logLines;
    std::filesystem::path content_;
    std::filesystem::path dir_;
    int logHook_ = 0;

private:
    struct Moment {
        int* at;
        std::function<bool()> cond;
    };
    std::vector<Moment> moments_;
};

// A workshop step that draws one of its boards from its own generator (`Step::chooseBoard`):
// started on a chosen board through the step's test seed.
template <class Step> class BoardStepTest : public SceneTest {
protected:
    // A seed whose board choice is `board`.
    static uint32_t seedFor(int board) {
        for (uint32_t s = 1;; ++s) {
            std::mt19937 rng(s);
            if (Step::chooseBoard(rng) == board)
                return s;
        }
    }
    // Builds the step on a board; with `open` waits `openSeconds` for its entrance to end.
    Step* startOn(int board, bool open, float openSeconds) {
        WorkshopStep::seedForTests = seedFor(board);
        run(Step::scene());
        Step* s = layer<Step>();
        if (open) {
            seconds(openSeconds);
            EXPECT_FALSE(s->frozen);
        }
        return s;
    }
    void restart() {
        eng::Director::reset();
        setScreen(kScreen16x9);
    }
    static eng::Vec2 world(const eng::Node* n) { return n->getParent()->convertToWorldSpace(n->getPosition()); }
};

} // namespace scenetest
