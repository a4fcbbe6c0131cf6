#pragma once
// Delivers touches and keys to listeners. Scene-graph listeners are ordered by their node's
// place in the drawing order of the running scene: the node drawn last is asked first.
// Fixed-priority listeners with a negative priority come before them, positive ones after.
#include <map>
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

    size_t listenerCount() const { return listeners_.size(); }
    const std::vector<EventListener*>& listeners() const { return listeners_; }

private:
    std::vector<EventListener*> ordered(EventListener::Type type);
    bool isActive(EventListener* l) const;

    std::vector<EventListener*> listeners_; // retained
    std::map<int, Touch*> touches_;         // retained
    bool enabled_ = true;
};

} // namespace eng
