// Frame cost of busy game scenes, headless: the robot menu's panel view while the strip is
// dragged, workshop step 1 while a part is dragged over the robot, step 2 during a long stroke
// and step 3 while a component is dragged over the board. One iteration is one
// director frame at 1/60 s (actions, skeleton updates, touch handling and the draw list; no
// back end presents it). Needs the generated content set: <build>/content/gen beside the bench
// folder, or the folder named by ZELTO_CONTENT_DIR.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/dialogs/FeedbackSystem.h"
#include "Classes/gui/ZeltoGUI.h"
#include "Classes/persistence/ZeltoUserData.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/CustomVar.h"
#include "Classes/app/GameApp.h"
#include "Classes/shell/GlobalVar.h"
#include "Classes/workshop/TKB0700_SceneMenu.h"
#include "Classes/workshop/TKB0700_SceneStep1Rakit.h"
#include "Classes/workshop/TKB0700_SceneStep2Sirkuit.h"
#include "Classes/workshop/TKB0700_SceneStep3Komponen.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/recording/RecordingAudioBackend.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/View.h"
#include "engine/render/sdl/SdlRenderBackend.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/UserDefault.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

constexpr float kDt = 1.0f / 60.0f;

fs::path contentDir() {
    if (const char* c = std::getenv("ZELTO_CONTENT_DIR"))
        return c;
    char exe[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return {};
    return fs::path(std::string(exe, static_cast<size_t>(n))).parent_path().parent_path() / "content" / "gen";
}

// The game's globals on a 16:9 view, a store in a temporary folder and silent audio.
bool setUpGame(benchmark::State& state, fs::path& tmp) {
    const fs::path content = contentDir();
    if (!fs::exists(content / "gfx")) {
        state.SkipWithError("no generated content set (build the content target or set ZELTO_CONTENT_DIR)");
        return false;
    }
    tmp = fs::temp_directory_path() / ("scene-frame-bench-" + std::to_string(getpid()));
    fs::create_directories(tmp);
    eng::setLogToStderr(false);
    FileUtils::getInstance()->setWritablePath(tmp.string());
    FileUtils::getInstance()->setSearchPaths({content.string()});
    UserDefault::setStorePath((tmp / "store.sqlite").string());
    UserDefault::destroyInstance();
    ZeltoUserData::init();
    FeedbackSystem::init();
    ZeltoRes::respath = content.string() + "/";
    AudioEngine::setBackend(std::make_unique<RecordingAudioBackend>());
    Director::reset();
    Director::getInstance()->setView(std::make_unique<View>("bench", Size(1280, 720)));
    GameApp::setupDesignResolution();
    GameApp::installRoutes(); // the scenes take their screen names and kinds from the table
    ZeltoGUI::shouldShowTransition = false;
    return true;
}

void tearDownGame(const fs::path& tmp) {
    Director::reset();
    AutoreleasePool::instance().drain();
    AudioEngine::end();
    UserDefault::destroyInstance();
    fs::remove_all(tmp);
    eng::setLogToStderr(true);
}

void frames(int n) {
    for (int i = 0; i < n; ++i)
        Director::getInstance()->stepFrame(kDt);
}

// Presents 60 more frames through SDL's software renderer (outside the timed loop: a whole
// back-and-forth of the drag) and records how the draw list reached it: commands, SDL
// submissions, and changes of texture or blend between consecutive commands (the fewest
// submissions the list allows without reordering it); means and maxima over those frames.
void recordSubmissions(benchmark::State& state, const std::function<void()>& nextFrame) {
    auto* director = Director::getInstance();
    auto owned = SdlRenderBackend::createHeadless(Size(1280, 720));
    SdlRenderBackend* backend = owned.get();
    director->setRenderBackend(std::move(owned));
    constexpr int kFrames = 60;
    double commands = 0, submissions = 0, changes = 0, rects = 0;
    uint32_t maxSubmissions = 0, maxChanges = 0;
    for (int i = 0; i < kFrames; ++i) {
        nextFrame();
        const auto& stats = backend->getFrameStats();
        commands += stats.commands;
        submissions += stats.submissions;
        changes += stats.textureChanges;
        rects += stats.stencilRects;
        maxSubmissions = std::max(maxSubmissions, stats.submissions);
        maxChanges = std::max(maxChanges, stats.textureChanges);
    }
    state.counters["draw_commands"] = commands / kFrames;
    state.counters["submissions"] = submissions / kFrames;
    state.counters["submissions_max"] = maxSubmissions;
    state.counters["texture_changes"] = changes / kFrames;
    state.counters["texture_changes_max"] = maxChanges;
    state.counters["stencil_rects"] = rects / kFrames;
    director->setRenderBackend(nullptr);
}

Vec2 centre(const Node* n) {
    Rect b = n->getWorldBoundingBox();
    return {b.midX(), b.midY()};
}

// The panel view: the strip with its clipping stencil, Diza and the blinking arrows; the
// finger drags the strip slowly left and right (small steps, so nothing is browsed).
void BM_MenuPanelFrameWhileDragging(benchmark::State& state) {
    fs::path tmp;
    if (!setUpGame(state, tmp))
        return;
    Director::getInstance()->runWithScene(TKB0700_SceneMenu::scene());
    frames(10);
    auto* menu = dynamic_cast<TKB0700_SceneMenu*>(Director::getInstance()->getMainLayer());
    const Vec2 play = centre(menu->btnPlay);
    auto& events = EventDispatcher::instance();
    events.dispatchTouch(TouchPhase::BEGAN, 1, play);
    frames(1);
    events.dispatchTouch(TouchPhase::ENDED, 1, play);
    frames(90);
    Rect c = menu->stripRobots[1]->getWorldBoundingBox();
    Rect r = menu->stripRobots[2]->getWorldBoundingBox();
    Vec2 at((c.maxX() + r.minX()) / 2, c.midY());
    events.dispatchTouch(TouchPhase::BEGAN, 1, at);
    frames(1);
    int i = 0;
    auto frame = [&] {
        at.x += (i++ / 30) % 2 ? 8.0f : -8.0f;
        events.dispatchTouch(TouchPhase::MOVED, 1, at);
        Director::getInstance()->stepFrame(kDt);
    };
    for (auto _ : state) frame();
    recordSubmissions(state, frame);
    events.dispatchTouch(TouchPhase::ENDED, 1, at);
    tearDownGame(tmp);
}
BENCHMARK(BM_MenuPanelFrameWhileDragging)->Unit(benchmark::kMicrosecond);

// Step 1 with the robot of most parts (F: ten body parts, two eyes, two eyelids): a part is
// held and circled over the robot while every outline of its name blinks.
void BM_Step1FrameWhileDragging(benchmark::State& state) {
    fs::path tmp;
    if (!setUpGame(state, tmp))
        return;
    CustomVar::ID_ROBOT = static_cast<int>(state.range(0));
    TKB0700_SceneStep1Rakit::seedForTests = 7;
    Director::getInstance()->runWithScene(TKB0700_SceneStep1Rakit::scene());
    frames(260);
    auto* s = dynamic_cast<TKB0700_SceneStep1Rakit*>(Director::getInstance()->getMainLayer());
    auto& events = EventDispatcher::instance();
    events.dispatchTouch(TouchPhase::BEGAN, 1, centre(s->conveyorPieces[0]));
    frames(1);
    if (!s->dragging) {
        state.SkipWithError("the piece was not picked up");
        tearDownGame(tmp);
        return;
    }
    const Vec2 middle(GlobalVar::relativeSize.x + 512, 384);
    int i = 0;
    auto frame = [&] {
        const float a = static_cast<float>(i++) * 0.05f;
        events.dispatchTouch(TouchPhase::MOVED, 1, middle + Vec2(std::cos(a), std::sin(a)) * 200.0f);
        Director::getInstance()->stepFrame(kDt);
    };
    for (auto _ : state) frame();
    recordSubmissions(state, frame);
    events.dispatchTouch(TouchPhase::CANCELLED, 1, middle);
    TKB0700_SceneStep1Rakit::seedForTests.reset();
    tearDownGame(tmp);
}
BENCHMARK(BM_Step1FrameWhileDragging)->Arg(5)->Arg(10)->Unit(benchmark::kMicrosecond);

// Step 2 during a long stroke: a line is started on one of its dots and the finger wanders
// over the board away from that line's checkpoints, so the stroke never ends and every move
// leaves a golden dot. The trail holds 5,000 dots when timing starts; every 500 frames the
// stroke is lifted and a fresh 5,000-dot stroke laid down outside the timing, so the trail
// stays between 5,000 and 5,500 dots.
void BM_Step2FrameDuringLongStroke(benchmark::State& state) {
    fs::path tmp;
    if (!setUpGame(state, tmp))
        return;
    WorkshopStep::seedForTests = 3;
    Director::getInstance()->runWithScene(TKB0700_SceneStep2Sirkuit::scene());
    frames(70);
    auto* s = dynamic_cast<TKB0700_SceneStep2Sirkuit*>(Director::getInstance()->getMainLayer());
    auto& events = EventDispatcher::instance();
    // The line whose dot starts the stroke, and a circle far from its checkpoints.
    const auto& line = s->lines[0];
    const Vec2 startAt = line.dotSprites[0]->getPosition();
    const Vec2 middle = s->pcbBoard->getPosition();
    const Vec2 away = middle - startAt;
    const Vec2 wanderCentre = middle + away * (120.0f / std::max(away.length(), 1.0f));
    int i = 0;
    auto wander = [&] {
        const float a = static_cast<float>(i++) * 0.03f;
        events.dispatchTouch(TouchPhase::MOVED, 1, wanderCentre + Vec2(std::cos(a), std::sin(a)) * 90.0f);
    };
    auto layStroke = [&] {
        events.dispatchTouch(TouchPhase::ENDED, 1, startAt);
        events.dispatchTouch(TouchPhase::BEGAN, 1, startAt);
        while (s->trail->getDotCount() < 5000)
            wander();
        frames(1);
    };
    layStroke();
    if (!s->drawing || s->lines[0].done) {
        state.SkipWithError("the stroke did not start or ended by itself");
        tearDownGame(tmp);
        return;
    }
    double dots = 0;
    size_t fewest = s->trail->getDotCount();
    int n = 0;
    for (auto _ : state) {
        if (++n % 500 == 0) {
            state.PauseTiming();
            layStroke();
            state.ResumeTiming();
        }
        wander();
        Director::getInstance()->stepFrame(kDt);
        dots += static_cast<double>(s->trail->getDotCount());
        fewest = std::min(fewest, s->trail->getDotCount());
    }
    if (fewest < 5000)
        state.SkipWithError("the wandering finger finished the line: the trail was cleared");
    state.counters["trail_dots"] = dots / static_cast<double>(std::max(n, 1));
    state.counters["vertices"] = static_cast<double>(Director::getInstance()->getRenderer().vertices().size());
    recordSubmissions(state, [&] {
        wander();
        Director::getInstance()->stepFrame(kDt);
    });
    events.dispatchTouch(TouchPhase::CANCELLED, 1, startAt);
    WorkshopStep::seedForTests.reset();
    tearDownGame(tmp);
}
BENCHMARK(BM_Step2FrameDuringLongStroke)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// Step 3 after the belt slide: a component is held and circled over the board while the
// outlines of its kind blink; the belt with the other pieces is drawn through its window.
void BM_Step3FrameWhileDragging(benchmark::State& state) {
    fs::path tmp;
    if (!setUpGame(state, tmp))
        return;
    WorkshopStep::seedForTests = static_cast<uint32_t>(state.range(0));
    Director::getInstance()->runWithScene(TKB0700_SceneStep3Komponen::scene());
    frames(250);
    auto* s = dynamic_cast<TKB0700_SceneStep3Komponen*>(Director::getInstance()->getMainLayer());
    auto& events = EventDispatcher::instance();
    events.dispatchTouch(TouchPhase::BEGAN, 1, s->belt->convertToWorldSpace(s->conveyorPieces[0]->getPosition()));
    frames(1);
    if (!s->dragging) {
        state.SkipWithError("the component was not picked up");
        tearDownGame(tmp);
        return;
    }
    const Vec2 middle = s->pcbBoard->getPosition();
    int i = 0;
    auto frame = [&] {
        const float a = static_cast<float>(i++) * 0.05f;
        events.dispatchTouch(TouchPhase::MOVED, 1, middle + Vec2(std::cos(a) * 250.0f, std::sin(a) * 150.0f));
        Director::getInstance()->stepFrame(kDt);
    };
    for (auto _ : state)
        frame();
    recordSubmissions(state, frame);
    events.dispatchTouch(TouchPhase::CANCELLED, 1, Vec2(5, 700));
    WorkshopStep::seedForTests.reset();
    tearDownGame(tmp);
}
BENCHMARK(BM_Step3FrameWhileDragging)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
