// Scene changes, headless: the game's own tour through the curtain (opening, menu, steps 1 to 7,
// step 7's loop back to step 6, the menu, settings, the menu), each change started the way the
// scene's own button starts it (its closing with the scene's nextTarget). Every director frame
// from the start of the closing until the new scene has been open for 1.5 s is timed on its own;
// the worst frame of each change, how many frames passed between closing and the new scene
// showing, and the decoded texture memory once the new scene is open are reported. The tour runs
// twice in one process: the first time every scene is new (cold), the second time the same
// changes again (warm). /1 presents every frame through SDL's software renderer (so picture
// uploads are in the frames, and so is the software rasterisation of a 1280 x 720 frame); /0
// builds the draw list only, as the other frame benchmarks do. Needs the generated content set
// (see GameBench.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Classes/frames/TKB0700_SceneSplash.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/scene/ZeltoScene.h"
#include "Classes/shell/CustomVar.h"
#include "Classes/shell/SceneFlow.h"
#include "bench/GameBench.h"
#include "engine/events/EventDispatcher.h"
#include "engine/render/Texture2D.h"
#include "engine/render/sdl/SdlRenderBackend.h"
#include "engine/scene/Director.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

constexpr float kDt = 1.0f / 60.0f;

struct Change {
    SceneId from;
    SceneId to;
    int nextTarget;
};

// The tour: every kind of change the workshop makes, in the order a child meets them.
const std::vector<Change> kTour = {
    {SceneId::Opening, SceneId::Menu, 1},          {SceneId::Menu, SceneId::Step1Rakit, 1},
    {SceneId::Step1Rakit, SceneId::Step2Sirkuit, 1}, {SceneId::Step2Sirkuit, SceneId::Step3Komponen, 1},
    {SceneId::Step3Komponen, SceneId::Step4Solder, 1}, {SceneId::Step4Solder, SceneId::Step5Chip, 1},
    {SceneId::Step5Chip, SceneId::Step6Baterai, 1}, {SceneId::Step6Baterai, SceneId::Step7Bermain, 1},
    {SceneId::Step7Bermain, SceneId::Step6Baterai, 1}, {SceneId::Step6Baterai, SceneId::Menu, 0},
    {SceneId::Menu, SceneId::Settings, 0},          {SceneId::Settings, SceneId::Menu, 0},
};

const char* nameOf(SceneId id) {
    const SceneRoute* r = SceneFlow::find(id);
    return r ? r->className + 13 : "?"; // without "TKB0700_Scene"
}

double rssMb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0)
            return std::atof(line.c_str() + n + 1) / 1024.0;
    return 0;
}

struct Result {
    double worstMs = 0;
    double worstCpuMs = 0; // the game thread's CPU time in its worst frame by CPU time
    int worstAt = 0;       // that frame, counted from the closing's start
    double buildFrameMs = 0; // the frame the new scene became the running one
    int framesClosed = 0;    // from the closing's start to the new scene running
    int framesOver8 = 0;
    double textureMb = 0;
    size_t textures = 0;
};

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// One frame, then a sleep to the next 1/60 s tick (the game's pace: background work gets the
// time a real frame leaves it). Returns the frame's own wall time; *cpu its game-thread CPU time.
double frameMs(double* cpu = nullptr) {
    using clock = std::chrono::steady_clock;
    static clock::time_point next = clock::now();
    const auto t0 = clock::now();
    const double c0 = threadCpuMs();
    Director::getInstance()->stepFrame(kDt);
    const auto t1 = clock::now();
    if (cpu)
        *cpu = threadCpuMs() - c0;
    next += std::chrono::microseconds(16667);
    if (next < t1)
        next = t1;
    std::this_thread::sleep_until(next);
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// Frames timed after the new scene took over: its opening curtain (0.3 s) and half a second more.
constexpr int kFramesAfter = 50;

// Starts the closing of the running scene towards `c.to` and times every frame until the new
// scene has run for kFramesAfter frames. False when the change did not happen.
bool runChange(const Change& c, Result& out) {
    auto* director = Director::getInstance();
    auto* layer = dynamic_cast<ZeltoScene*>(director->getMainLayer());
    if (!layer || layer->sceneId() != c.from)
        return false;
    Scene* before = director->getRunningScene();
    if (c.to == SceneId::Step1Rakit)
        CustomVar::ID_ROBOT = 5;
    layer->nextTarget = c.nextTarget;
    if (c.from == SceneId::Opening)
        layer->afterClosing(); // the opening leaves through its own closing
    else
        layer->playClosing();
    int frames = 0, after = -1;
    while (frames < 1200 && (after < 0 || after < kFramesAfter)) {
        double cpu = 0;
        const double ms = frameMs(&cpu);
        ++frames;
        out.worstMs = std::max(out.worstMs, ms);
        if (cpu > out.worstCpuMs) {
            out.worstCpuMs = cpu;
            out.worstAt = frames;
        }
        if (ms > 8.0)
            ++out.framesOver8;
        if (after < 0 && director->getRunningScene() != before) {
            after = 0;
            out.buildFrameMs = ms;
            out.framesClosed = frames;
        } else if (after >= 0) {
            ++after;
        }
    }
    auto* now = dynamic_cast<ZeltoScene*>(director->getMainLayer());
    out.textureMb = TextureCache::instance().decodedBytes() / 1e6;
    out.textures = TextureCache::instance().size();
    return now && now->sceneId() == c.to;
}

void BM_SceneChanges(benchmark::State& state) {
    const bool present = state.range(0) == 1;
    fs::path tmp;
    if (!gamebench::setUpGame(state, tmp, "scene-change-bench"))
        return;
    for (const char* name : TKB0700_SceneSplash::skeletonPreloads())
        ZeltoRes::preloadSkeletonData(name, name, 1.0f);
    // Frames run at the game's pace here, so a scene waits for its pictures frame by frame.
    SceneFlow::setWaitAcrossFrames(true);
    if (present)
        Director::getInstance()->setRenderBackend(SdlRenderBackend::createHeadless(Size(1280, 720)));
    std::vector<std::pair<std::string, Result>> rows;
    double worstCold = 0, worstWarm = 0;
    for (auto _ : state) {
        Director::getInstance()->runWithScene(SceneFlow::create(SceneId::Opening));
        for (int i = 0; i < 30; ++i)
            frameMs();
        for (int pass = 0; pass < 2; ++pass) {
            for (const Change& c : kTour) {
                if (pass == 1 && c.from == SceneId::Opening)
                    continue;
                Result r;
                if (!runChange(c, r)) {
                    state.SkipWithError((std::string("the change to ") + nameOf(c.to) + " did not happen").c_str());
                    gamebench::tearDownGame(tmp);
                    return;
                }
                (pass == 0 ? worstCold : worstWarm) =
                    std::max(pass == 0 ? worstCold : worstWarm, r.worstMs);
                rows.push_back({std::string(pass == 0 ? "cold " : "warm ") + nameOf(c.from) + " > " + nameOf(c.to), r});
            }
            // Back to the start of the tour: the menu again, from settings.
        }
    }
    std::fprintf(stderr, "\n%-36s %8s %8s %6s %8s %7s %7s %7s %8s\n", present ? "change (presented)" : "change (draw list)",
                 "worst ms", "cpu ms", "at", "swap ms", "closed", "over 8", "tex MB", "textures");
    for (auto& [name, r] : rows)
        std::fprintf(stderr, "%-36s %8.2f %8.2f %6d %8.2f %7d %7d %7.1f %8zu\n", name.c_str(), r.worstMs, r.worstCpuMs,
                     r.worstAt, r.buildFrameMs, r.framesClosed, r.framesOver8, r.textureMb, r.textures);
    std::fprintf(stderr, "peak RSS %.1f MB, RSS now %.1f MB\n", rssMb("VmHWM:"), rssMb("VmRSS:"));
    state.counters["worst_cold_ms"] = worstCold;
    state.counters["worst_warm_ms"] = worstWarm;
    state.counters["peak_rss_mb"] = rssMb("VmHWM:");
    Director::getInstance()->setRenderBackend(nullptr);
    SceneFlow::setWaitAcrossFrames(false);
    gamebench::tearDownGame(tmp);
}
BENCHMARK(BM_SceneChanges)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
