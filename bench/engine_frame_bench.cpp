// Engine frame cost with 5,000 sprites sharing one texture, each running an endless eased
// back-and-forth move: action stepping, scheduler, and building the draw list (no rasterising,
// no render back end). Goal: at most 1 ms per frame on one core.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/base/Random.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace {

constexpr float kDt = 1.0f / 60;

// Builds the scene, runs it for a second so every action is in flight, and tears it down.
class SpriteField {
public:
    explicit SpriteField(int count) {
        Director::reset();
        Scene* scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        Director::getInstance()->stepFrame(kDt);
        Texture2D* tex = Texture2D::createWithPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
        Random::seed(12345);
        for (int i = 0; i < count; ++i) {
            Sprite* s = Sprite::createWithTexture(tex);
            s->setPosition(Random::float01() * 1600, Random::float01() * 760);
            // Different lengths so the sprites are out of step, as in a real scene.
            auto* move = EaseSineInOut::create(MoveBy::create(0.5f + 0.001f * static_cast<float>(i % 500), Vec2(40, 10)));
            s->runAction(RepeatForever::create(Sequence::create({move, move->reverse()})));
            scene->addChild(s);
        }
        for (int i = 0; i < 60; ++i) Director::getInstance()->stepFrame(kDt);
    }
    ~SpriteField() { Director::reset(); }
};

// One iteration is one frame; the time column is the frame cost.
void setCounters(benchmark::State& state, int sprites) { state.counters["sprites"] = sprites; }

// The whole frame without presentation: frame hooks, actions, scheduler, draw list, pool.
void BM_Frame5000EasedSprites(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    SpriteField field(n);
    for (auto _ : state) {
        Director::getInstance()->stepFrame(kDt);
        benchmark::DoNotOptimize(Director::getInstance()->getRenderer());
    }
    setCounters(state, n);
}
BENCHMARK(BM_Frame5000EasedSprites)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The two halves on their own, to see where the time goes.
void BM_ActionsOnly(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    SpriteField field(n);
    for (auto _ : state) {
        ActionManager::instance().update(kDt);
        Scheduler::instance().update(kDt);
    }
    setCounters(state, n);
}
BENCHMARK(BM_ActionsOnly)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_DrawListOnly(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    SpriteField field(n);
    for (auto _ : state) {
        // Moves every sprite a little so each transform is recomputed, as in the full frame.
        state.PauseTiming();
        ActionManager::instance().update(kDt);
        state.ResumeTiming();
        benchmark::DoNotOptimize(&Director::getInstance()->buildDrawList());
    }
    setCounters(state, n);
}
BENCHMARK(BM_DrawListOnly)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
