// Frame cost of busy game scenes, headless: the robot menu's panel view while the strip is
// dragged, workshop step 1 while a part is dragged over the robot, step 2 during a long stroke,
// step 3 while a component is dragged over the board, step 4 while the iron works the board and
// while a phase is celebrated, step 5 after ten minutes of belt, step 6 with a full belt and during
// its celebration, step 7 with tricks, piano and the drain. One iteration is one
// director frame at 1/60 s (actions, skeleton updates, touch handling and the draw list; no
// back end presents it). Needs the generated content set: <build>/content/gen beside the bench
// folder, or the folder named by ZELTO_CONTENT_DIR.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <random>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Classes/audio/ZeltoAudio.h"
#include "bench/GameBench.h"
#include "Classes/dialogs/FeedbackSystem.h"
#include "Classes/frames/TKB0700_SceneSplash.h"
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
#include "Classes/workshop/TKB0700_SceneStep4Solder.h"
#include "Classes/workshop/TKB0700_SceneStep5Chip.h"
#include "Classes/workshop/TKB0700_SceneStep6Baterai.h"
#include "Classes/workshop/TKB0700_SceneStep7Bermain.h"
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
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/UserDefault.h"
#include "skeleton/node/SkeletonAnimation.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

constexpr float kDt = 1.0f / 60.0f;


// The game's globals on a 16:9 view, a store in a temporary folder and silent audio.
bool setUpGame(benchmark::State& state, fs::path& tmp) {
    if (!gamebench::setUpGame(state, tmp, "scene-frame-bench"))
        return false;
    // The launch preloads the large skeletons (the praise dialog's among them); the scenes here
    // start without the splash, so the bench preloads them as it would.
    for (const char* name : TKB0700_SceneSplash::skeletonPreloads())
        ZeltoRes::preloadSkeletonData(name, name, 1.0f);
    return true;
}

void tearDownGame(const fs::path& tmp) { gamebench::tearDownGame(tmp); }

void frames(int n) {
    for (int i = 0; i < n; ++i)
        Director::getInstance()->stepFrame(kDt);
}

// The running scene's layer as T; null (and the benchmark skipped) when the scene was not built.
template <class T> T* builtLayer(benchmark::State& state, const fs::path& tmp) {
    auto* l = dynamic_cast<T*>(Director::getInstance()->getMainLayer());
    if (!l) {
        state.SkipWithError("the scene was not built (see the log)");
        tearDownGame(tmp);
    }
    return l;
}

// Presents 60 more frames through SDL's software renderer (outside the timed loop: a whole
// back-and-forth of the drag) and records how the draw list reached it: commands, SDL
// submissions, and changes of texture or blend between consecutive commands (the fewest
// submissions the list allows without reordering it), stencil rectangles and masked triangles
// cut to them; means and maxima over those frames.
void recordSubmissions(benchmark::State& state, const std::function<void()>& nextFrame) {
    auto* director = Director::getInstance();
    auto owned = SdlRenderBackend::createHeadless(Size(1280, 720));
    SdlRenderBackend* backend = owned.get();
    director->setRenderBackend(std::move(owned));
    constexpr int kFrames = 60;
    double commands = 0, submissions = 0, changes = 0, rects = 0, cut = 0;
    uint32_t maxSubmissions = 0, maxChanges = 0;
    for (int i = 0; i < kFrames; ++i) {
        nextFrame();
        const auto& stats = backend->getFrameStats();
        commands += stats.commands;
        submissions += stats.submissions;
        changes += stats.textureChanges;
        rects += stats.stencilRects;
        cut += stats.trianglesCut;
        maxSubmissions = std::max(maxSubmissions, stats.submissions);
        maxChanges = std::max(maxChanges, stats.textureChanges);
    }
    state.counters["draw_commands"] = commands / kFrames;
    state.counters["submissions"] = submissions / kFrames;
    state.counters["submissions_max"] = maxSubmissions;
    state.counters["texture_changes"] = changes / kFrames;
    state.counters["texture_changes_max"] = maxChanges;
    state.counters["stencil_rects"] = rects / kFrames;
    state.counters["triangles_cut"] = cut / kFrames;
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
    auto* menu = builtLayer<TKB0700_SceneMenu>(state, tmp);
    if (!menu)
        return;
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
    auto* s = builtLayer<TKB0700_SceneStep1Rakit>(state, tmp);
    if (!s)
        return;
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

size_t nodeCount(const Node* n) {
    size_t c = 1;
    for (const Node* k : n->getChildren())
        c += nodeCount(k);
    return c;
}

// Step 4 on board 2 (11 lines, 18 joints). Arg 0: the iron is held and circled over the board,
// working joints as it passes (spark, its emitter, the solder sound, blobs filling). Arg 1: the
// celebration after the last joint: the 50-star burst and the mini result dialog with Diza.
void BM_Step4Frame(benchmark::State& state) {
    fs::path tmp;
    if (!setUpGame(state, tmp))
        return;
    CustomVar::ID_SOLDER = 2;
    Director::getInstance()->runWithScene(TKB0700_SceneStep4Solder::scene());
    frames(70);
    auto* s = dynamic_cast<TKB0700_SceneStep4Solder*>(Director::getInstance()->getMainLayer());
    auto& events = EventDispatcher::instance();
    events.dispatchTouch(TouchPhase::BEGAN, 1, centre(s->tool));
    frames(1);
    if (!s->holdingTool) {
        state.SkipWithError("the iron was not picked up");
        tearDownGame(tmp);
        return;
    }
    const Vec2 off = s->hotSpotOffset();
    if (state.range(0) == 1) {
        for (auto* blob : s->solderBlobs) {
            for (int k = 0; k < 2; ++k) {
                events.dispatchTouch(TouchPhase::MOVED, 1, centre(blob) - off);
                frames(1);
            }
        }
        frames(100); // into the dialog
    }
    const Vec2 middle(GlobalVar::relativeSize.x + 512, 425);
    int i = 0;
    auto frame = [&] {
        const float a = static_cast<float>(i++) * 0.03f;
        events.dispatchTouch(TouchPhase::MOVED, 1, middle - off + Vec2(std::cos(a) * 260.0f, std::sin(a) * 180.0f));
        Director::getInstance()->stepFrame(kDt);
    };
    for (auto _ : state) frame();
    recordSubmissions(state, frame);
    state.counters["nodes"] = static_cast<double>(nodeCount(Director::getInstance()->getRunningScene()));
    events.dispatchTouch(TouchPhase::CANCELLED, 1, middle);
    tearDownGame(tmp);
}
BENCHMARK(BM_Step4Frame)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step4Frame)->Arg(1)->Iterations(120)->Unit(benchmark::kMicrosecond);

// Step 5 after ten minutes of belt (a chip a second for 600 s, none picked), then a chip is
// held and circled over the board while the belt, the lamps and the hint go on. Counters: the
// scene's node count after the first 10 s and after the ten minutes.
void BM_Step5FrameAfterTenMinutes(benchmark::State& state) {
    fs::path tmp;
    if (!setUpGame(state, tmp))
        return;
    Director::getInstance()->runWithScene(TKB0700_SceneStep5Chip::scene());
    frames(600);
    const size_t early = nodeCount(Director::getInstance()->getRunningScene());
    frames(60 * 590);
    const size_t late = nodeCount(Director::getInstance()->getRunningScene());
    auto* s = dynamic_cast<TKB0700_SceneStep5Chip*>(Director::getInstance()->getMainLayer());
    auto& events = EventDispatcher::instance();
    Sprite* chip = nullptr;
    const Rect window = s->beltFrame->getWorldBoundingBox();
    for (Sprite* c : s->beltChips())
        if (c->getTag() != s->targetNumber && centre(c).x > window.minX() + 60 && centre(c).x < window.maxX() - 60)
            chip = c;
    if (!chip) {
        state.SkipWithError("no wrong chip on the belt to hold");
        tearDownGame(tmp);
        return;
    }
    events.dispatchTouch(TouchPhase::BEGAN, 1, centre(chip));
    frames(1);
    const Vec2 middle(GlobalVar::relativeSize.x + 512, 500);
    int i = 0;
    auto frame = [&] {
        const float a = static_cast<float>(i++) * 0.03f;
        events.dispatchTouch(TouchPhase::MOVED, 1, middle + Vec2(std::cos(a) * 300.0f, std::sin(a) * 150.0f));
        Director::getInstance()->stepFrame(kDt);
    };
    for (auto _ : state) frame();
    recordSubmissions(state, frame);
    state.counters["nodes_at_10s"] = static_cast<double>(early);
    state.counters["nodes_at_10min"] = static_cast<double>(late);
    events.dispatchTouch(TouchPhase::CANCELLED, 1, Vec2(-50, 700)); // dropped off the board: lost
    tearDownGame(tmp);
}
BENCHMARK(BM_Step5FrameAfterTenMinutes)->Unit(benchmark::kMicrosecond);
// Step 6 with the four-place holder, six batteries riding the belt in its clipping window, the
// two belt panels looping and the indicator rising: a battery is held and circled over the
// holder.
void BM_Step6FrameWhileDragging(benchmark::State& state) {
    fs::path tmp;
    if (!setUpGame(state, tmp))
        return;
    CustomVar::ID_ROBOT = 3;
    TKB0700_SceneStep6Baterai::seedForTests = 1u; // a fixed holder and belt; only the load matters

    Director::getInstance()->runWithScene(TKB0700_SceneStep6Baterai::scene());
    frames(400); // the belt fills up: about six batteries at a time
    auto* s = builtLayer<TKB0700_SceneStep6Baterai>(state, tmp);
    if (!s)
        return;
    auto& events = EventDispatcher::instance();
    Node* battery = nullptr;
    const Rect window = s->beltFrame->getWorldBoundingBox();
    for (Node* c : s->belt->getChildren()) {
        const Rect b = c->getWorldBoundingBox();
        if (c->getName() == "BATERAI" && b.minX() > window.minX() + 40 && b.maxX() < window.maxX() - 80) {
            battery = c;
            break;
        }
    }
    if (battery)
        events.dispatchTouch(TouchPhase::BEGAN, 1, centre(battery));
    frames(1);
    if (!s->dragging) {
        state.SkipWithError("no battery was picked up");
        TKB0700_SceneStep6Baterai::seedForTests.reset();
        tearDownGame(tmp);
        return;
    }
    const Vec2 holder = centre(s->batteryHolder);
    int i = 0;
    auto frame = [&] {
        const float a = static_cast<float>(i++) * 0.05f;
        events.dispatchTouch(TouchPhase::MOVED, 1, holder + Vec2(std::cos(a), std::sin(a)) * 150.0f);
        Director::getInstance()->stepFrame(kDt);
    };
    for (auto _ : state) frame();
    int riding = 0;
    for (Node* c : s->belt->getChildren())
        riding += c->getName() == "BATERAI";
    state.counters["batteries_on_belt"] = riding;
    recordSubmissions(state, frame);
    events.dispatchTouch(TouchPhase::CANCELLED, 1, holder);
    TKB0700_SceneStep6Baterai::seedForTests.reset();
    tearDownGame(tmp);
}
BENCHMARK(BM_Step6FrameWhileDragging)->Unit(benchmark::kMicrosecond);

// Step 6's celebration: the holder filled (two places), then the frames of the star burst, the
// mini result dialog with its skeleton, the belt sliding out and the Next button popping up
// (5 s). One iteration plays them all; the counters give the mean and the worst frame.
void BM_Step6Celebration(benchmark::State& state) {
    fs::path tmp;
    if (!setUpGame(state, tmp))
        return;
    double worst = 0, total = 0, secondWorst = 0;
    int counted = 0, worstAt = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CustomVar::ID_ROBOT = 5;
        for (uint32_t seed = 0;; ++seed) { // the two-place holder
            std::mt19937 rng(seed);
            if (TKB0700_SceneStep6Baterai::drawNumber(0, 5, rng) == 4) {
                TKB0700_SceneStep6Baterai::seedForTests = seed;
                break;
            }
        }
        Director::getInstance()->replaceScene(TKB0700_SceneStep6Baterai::scene());
        frames(40);
        auto* s = builtLayer<TKB0700_SceneStep6Baterai>(state, tmp);
        if (!s)
            return;
        auto& events = EventDispatcher::instance();
        const Rect window = s->beltFrame->getWorldBoundingBox();
        for (int guard = 0; guard < 60 * 60 && s->insertedCount < s->batteryCount; ++guard) {
            if (!s->frozen)
                for (Sprite* slot : s->slots) {
                    if (slot->getTag() == 99)
                        continue;
                    const int kind = TKB0700_SceneStep6Baterai::kindOf(slot->getName());
                    for (Node* c : s->belt->getChildren()) {
                        const Rect b = c->getWorldBoundingBox();
                        if (c->getName() == "BATERAI" && c->getTag() == kind && b.minX() > window.minX() + 40 &&
                            b.maxX() < window.maxX() - 80) {
                            events.dispatchTouch(TouchPhase::BEGAN, 1, centre(c));
                            frames(1);
                            events.dispatchTouch(TouchPhase::MOVED, 1, centre(slot));
                            events.dispatchTouch(TouchPhase::ENDED, 1, centre(slot));
                            break;
                        }
                    }
                    break;
                }
            frames(1);
        }
        frames(60); // the last battery settles: the celebration starts
        state.ResumeTiming();
        for (int f = 0; f < 300; ++f) {
            const auto t0 = std::chrono::steady_clock::now();
            Director::getInstance()->stepFrame(kDt);
            const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
            if (us > worst) {
                secondWorst = worst;
                worst = us;
                worstAt = f;
            } else {
                secondWorst = std::max(secondWorst, us);
            }
            total += us;
            ++counted;
        }
    }
    state.counters["mean_frame_us"] = counted ? total / counted : 0;
    state.counters["max_frame_us"] = worst;
    state.counters["max_frame_at_s"] = worstAt / 60.0; // after the last battery settled
    state.counters["second_max_frame_us"] = secondWorst;
    TKB0700_SceneStep6Baterai::seedForTests.reset();
    tearDownGame(tmp);
}
BENCHMARK(BM_Step6Celebration)->Iterations(5)->Unit(benchmark::kMillisecond);

// Step 7 with the robot of most parts (F): the indicator draining, the robot performing its
// tricks one after another, and a finger sliding up and down the piano so a key changes,
// a note starts and a lamp lights every few frames.
void BM_Step7FramePlaying(benchmark::State& state) {
    fs::path tmp;
    if (!setUpGame(state, tmp))
        return;
    CustomVar::ID_ROBOT = static_cast<int>(state.range(0));
    Director::getInstance()->runWithScene(TKB0700_SceneStep7Bermain::scene());
    frames(10);
    auto* s = builtLayer<TKB0700_SceneStep7Bermain>(state, tmp);
    if (!s)
        return;
    auto& events = EventDispatcher::instance();
    const Rect bounds = s->robot->getSkeletonBounds();
    const Vec2 robot = s->robot->getPosition() + Vec2(bounds.midX(), bounds.midY());
    const Vec2 top = centre(s->pianoKeys.front().button), bottom = centre(s->pianoKeys.back().button);
    events.dispatchTouch(TouchPhase::BEGAN, 1, top);
    int i = 0;
    auto frame = [&] {
        // The piano finger goes down and up the keys in 2 s; a second finger taps the robot
        // whenever it is free.
        const float t = std::fabs(static_cast<float>(i % 120) / 60.0f - 1.0f);
        events.dispatchTouch(TouchPhase::MOVED, 1, bottom + (top - bottom) * t);
        if (i % 30 == 0 && s->robot->getTag() != 99) {
            events.dispatchTouch(TouchPhase::BEGAN, 2, robot);
            events.dispatchTouch(TouchPhase::ENDED, 2, robot);
        }
        ++i;
        Director::getInstance()->stepFrame(kDt);
    };
    for (auto _ : state) frame();
    recordSubmissions(state, frame);
    events.dispatchTouch(TouchPhase::CANCELLED, 1, top);
    tearDownGame(tmp);
}
BENCHMARK(BM_Step7FramePlaying)->Arg(5)->Arg(10)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
