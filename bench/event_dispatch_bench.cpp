// Touch dispatch to 1,000 scene-graph listeners: ten panels of a hundred buttons, every button
// claiming the finger without swallowing it, so each touch reaches every listener. Goal: one
// touch at most 20 µs, and no allocation per touch in the steady state. Allocations are counted
// by the replaced global operator new (AllocationCount.cpp), outside the timed loops.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "AllocationCount.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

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

// Allocations per call of `touch` over 200 calls, after a warm-up of 10 (untimed).
template <class F> double allocationsPer(F&& touch) { return benchalloc::allocationsPer(touch, 200, 10); }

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
