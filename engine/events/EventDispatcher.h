#pragma once
// Delivers touches and keys to listeners. Scene-graph listeners are ordered by their node's
// place in the drawing order of the running scene: the node drawn last is asked first.
// Fixed-priority listeners with a negative priority come before them, positive ones after.
// The order is kept between dispatches and rebuilt only after the node tree, the running scene
// or the set of listeners changed.
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "engine/base/Types.h"
#include "engine/events/EventListener.h"

namespace eng {

class Node;
class Touch;

enum class TouchPhase { BEGAN, MOVED, ENDED, CANCELLED };

class EventDispatcher {
public:
    static EventDispatcher& instance();
    ~EventDispatcher();

    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForType(EventListener::Type type);
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeAllEventListeners();
    void pauseEventListenersForTarget(Node* node, bool recursive = false);
    void resumeEventListenersForTarget(Node* node, bool recursive = false);

    // Switches all touch and key delivery off and on.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // Entry points for the platform layer. Locations in world design points.
    void dispatchTouch(TouchPhase phase, int id, const Vec2& location);
    void dispatchKey(KeyCode code, bool pressed);
    // Cancels every touch in progress (e.g. when the app goes to the background).
    void cancelAllTouches();

    // Called by the node tree when a change may alter the drawing order (a child added or
    // removed, a z-order changed).
    void invalidateOrder() { ++revision_; }

    size_t listenerCount() const { return listeners_.size(); }
    const std::vector<EventListener*>& listeners() const { return listeners_; }

private:
    // The delivery order of one listener type, valid while nothing it depends on changed.
    struct OrderCache {
        std::vector<EventListener*> list;
        uint64_t revision = 0;
        const void* scene = nullptr;
        bool valid = false;
    };
    // A retained copy of the delivery order for one dispatch; callbacks may change the tree,
    // the listeners or dispatch again while it is walked. Buffers are kept per nesting depth.
    class Snapshot;

    const std::vector<EventListener*>& ordered(EventListener::Type type);
    void rebuild(OrderCache& cache, EventListener::Type type);
    bool isActive(EventListener* l) const;

    std::vector<EventListener*> listeners_;        // retained
    std::vector<std::pair<int, Touch*>> touches_;  // retained, sorted by id
    bool enabled_ = true;

    uint64_t revision_ = 1; // bumped by every change that may alter an order
    OrderCache touchOrder_, keyOrder_;
    std::deque<std::vector<EventListener*>> snapshots_;
    size_t depth_ = 0;
    // Scratch space of the rebuild.
    std::vector<std::pair<const void*, int>> nodeOrder_;
    struct Ranked {
        int group, rank, registration;
        EventListener* listener;
    };
    std::vector<Ranked> ranked_;
};

} // namespace eng
