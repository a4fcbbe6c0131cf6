/*
 * Carries the callbacks and registration state that an event dispatcher works with while it
 * delivers events. The base class holds what the listener kinds share (type, enabled and paused
 * flags, node, fixed priority), and the derived classes add the callbacks for their kind. The
 * registration fields have getters but no public setters; they change through the befriended
 * EventDispatcher. A touch listener also keeps the finger ids it has claimed, so later phases of a
 * touch can be matched to it.
 */
#pragma once
// Listeners for touches (one by one), keys and acceleration.
#include <functional>
#include <algorithm>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/events/KeyCode.h"

namespace eng {

class Node;
class Touch;

class Event {
public:
    // Separate from EventListener::Type: a touch event is TOUCH here while its listener is
    // TOUCH_ONE_BY_ONE, so values of the two enums cannot be compared directly.
    enum class Type { TOUCH, KEYBOARD, ACCELERATION };
    explicit Event(Type t) : type_(t) {}
    Type getType() const { return type_; }
    // One way: no member clears the flag again, so a stopped Event object stays stopped.
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }
    Node* getCurrentTarget() const { return currentTarget_; }
    void setCurrentTarget(Node* n) { currentTarget_ = n; }

private:
    Type type_;
    bool stopped_ = false;
    Node* currentTarget_ = nullptr;
};

struct Acceleration {
    double x = 0, y = 0, z = 0, timestamp = 0;
};

class EventListener : public Ref {
public:
    enum class Type { TOUCH_ONE_BY_ONE, KEYBOARD, ACCELERATION };
    Type getType() const { return type_; }
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    bool isPaused() const { return paused_; }
    Node* getAssociatedNode() const { return node_; }
    int getFixedPriority() const { return fixedPriority_; }
    bool isRegistered() const { return registered_; }

protected:
    explicit EventListener(Type t) : type_(t) {}

private:
    friend class EventDispatcher;
    Type type_;
    bool enabled_ = true;
    bool paused_ = false;
    bool registered_ = false;
    // A plain pointer that is null until a node is associated; getAssociatedNode() hands out that
    // null as it is.
    Node* node_ = nullptr;
    int fixedPriority_ = 0;
};

class EventListenerTouchOneByOne : public EventListener {
public:
    static EventListenerTouchOneByOne* create();
    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;
    void setSwallowTouches(bool s) { swallow_ = s; }
    bool isSwallowTouches() const { return swallow_; }
    // Ids of the fingers this listener claimed and still follows.
    const std::vector<int>& claimedTouches() const { return claimed_; }

private:
    EventListenerTouchOneByOne() : EventListener(Type::TOUCH_ONE_BY_ONE) {}
    friend class EventDispatcher;
    bool claims(int id) const { return std::find(claimed_.begin(), claimed_.end(), id) != claimed_.end(); }
    // Ids stay unique: claiming 3 twice stores a single 3, so the one erase in unclaim() is enough
    // to drop it. Unclaiming an id that is not held changes nothing.
    void claim(int id) {
        if (!claims(id)) claimed_.push_back(id);
    }
    void unclaim(int id) {
        auto it = std::find(claimed_.begin(), claimed_.end(), id);
        if (it != claimed_.end()) claimed_.erase(it);
    }
    bool swallow_ = false;
    // A handful of fingers at most: a vector keeps its room between touches, so claiming
    // allocates nothing once a listener has seen a touch.
    std::vector<int> claimed_;
};

class EventListenerKeyboard : public EventListener {
public:
    static EventListenerKeyboard* create();
    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;

private:
    EventListenerKeyboard() : EventListener(Type::KEYBOARD) {}
};

// Never fires on a desktop: there is no accelerometer.
class EventListenerAcceleration : public EventListener {
public:
    static EventListenerAcceleration* create(std::function<void(Acceleration*, Event*)> cb);
    std::function<void(Acceleration*, Event*)> onAcceleration;

private:
    EventListenerAcceleration() : EventListener(Type::ACCELERATION) {}
};

} // namespace eng
