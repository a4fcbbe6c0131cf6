// Touch dispatch to 1,000 scene-graph listeners: ten panels of a hundred buttons, every button
// claiming the finger without swallowing it, so each touch reaches every listener. Goal: one
// touch at most 20 µs, and no allocation per touch in the steady state. Allocations are counted
// by the replaced global operator new below, outside the timed loops.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/events/EventDispatcher.h"
#include "engine/events/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<uint64_t> allocations{0};
} // namespace

void* operator new(std::size_t n) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
// GCC takes the malloc/free pairs of this replacement for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

using namespace eng;

namespace {

constexpr float kDt = 1.0f / 60;
constexpr int kPanels = 10, kButtons = 100;

class ButtonField {
public:
    ButtonField() {
        Director::reset();
        Scene* scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        Director::getInstance()->stepFrame(kDt);
        for (int p = 0; p < kPanels; ++p) {
            Node* panel = Node::create();
            scene->addChild(panel, p % 3 - 1);
            for (int b = 0; b < kButtons; ++b) {
                Node* button = Node::create();
                panel->addChild(button, b % 5 - 2);
                auto* l = EventListenerTouchOneByOne::create();
                l->onTouchBegan = [this](Touch*, Event*) {
                    ++heard;
                    return true;
                };
                l->onTouchMoved = [this](Touch*, Event*) { ++heard; };
                l->onTouchEnded = [this](Touch*, Event*) { ++heard; };
                EventDispatcher::instance().addEventListenerWithSceneGraphPriority(l, button);
                buttons.push_back(button);
            }
        }
        Director::getInstance()->stepFrame(kDt);
    }
    ~ButtonField() { Director::reset(); }

    std::vector<Node*> buttons;
    long heard = 0;
};

// Allocations per call of `touch`, over a warmed-up run of calls (untimed).
template <class F> double allocationsPer(F&& touch, int runs = 200) {
    for (int i = 0; i < 10; ++i) touch();
    allocations = 0;
    counting = true;
    for (int i = 0; i < runs; ++i) touch();
    counting = false;
    return static_cast<double>(allocations.load()) / runs;
}

// A finger held down and moved: every listener claimed it and hears each move.
void BM_TouchMovedTo1000Listeners(benchmark::State& state) {
    ButtonField field;
    auto& events = EventDispatcher::instance();
    events.dispatchTouch(TouchPhase::BEGAN, 1, Vec2(10, 10));
    float x = 10;
    auto move = [&] { events.dispatchTouch(TouchPhase::MOVED, 1, Vec2(x += 0.5f, 10)); };
    double perTouch = allocationsPer(move);
    long before = field.heard;
    for (auto _ : state) move();
    state.counters["listeners_heard"] =
        static_cast<double>(field.heard - before) / static_cast<double>(state.iterations());
    state.counters["allocs_per_touch"] = perTouch;
    events.dispatchTouch(TouchPhase::ENDED, 1, Vec2(x, 10));
}
BENCHMARK(BM_TouchMovedTo1000Listeners)->Unit(benchmark::kMicrosecond);

// A whole tap (down and up), each listener claiming and releasing the finger. The Touch object
// handed to the listeners is the only allocation a tap needs.
void BM_TapTo1000Listeners(benchmark::State& state) {
    ButtonField field;
    auto& events = EventDispatcher::instance();
    auto tap = [&] {
        events.dispatchTouch(TouchPhase::BEGAN, 1, Vec2(10, 10));
        events.dispatchTouch(TouchPhase::ENDED, 1, Vec2(10, 10));
    };
    double perTap = allocationsPer(tap);
    for (auto _ : state) tap();
    state.counters["allocs_per_tap"] = perTap;
}
BENCHMARK(BM_TapTo1000Listeners)->Unit(benchmark::kMicrosecond);

// A z-order change before every move: the order is rebuilt each time (the price of a tree
// change, for information).
void BM_TouchMovedAfterReorder(benchmark::State& state) {
    ButtonField field;
    auto& events = EventDispatcher::instance();
    events.dispatchTouch(TouchPhase::BEGAN, 1, Vec2(10, 10));
    float x = 10;
    int i = 0;
    for (auto _ : state) {
        Node* b = field.buttons[static_cast<size_t>(i++ * 37) % field.buttons.size()];
        b->setLocalZOrder(b->getLocalZOrder() == 3 ? -3 : 3);
        events.dispatchTouch(TouchPhase::MOVED, 1, Vec2(x += 0.5f, 10));
    }
    events.dispatchTouch(TouchPhase::ENDED, 1, Vec2(x, 10));
}
BENCHMARK(BM_TouchMovedAfterReorder)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
