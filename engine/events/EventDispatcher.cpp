/*
 * Keeps the registered listeners and delivers touches and keys to them in priority order.
 * Registration changes bump a revision number, which makes the cached order for a listener type
 * stale; the next dispatch rebuilds it from the running scene. Each dispatch walks a retained
 * snapshot, so callbacks may add or remove listeners or dispatch again, and it rechecks each
 * listener just before calling it. A touch lives from its began phase to its end or cancel, and
 * its later phases reach only listeners that claimed the finger.
 */
#include "engine/events/EventDispatcher.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/events/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace eng {

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* l = new EventListenerTouchOneByOne();
    // The pool now owns the creation reference, so the listener must be registered or retained
    // before the next drain.
    l->autorelease();
    return l;
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* l = new EventListenerKeyboard();
    l->autorelease();
    return l;
}

EventListenerAcceleration* EventListenerAcceleration::create(std::function<void(Acceleration*, Event*)> cb) {
    auto* l = new EventListenerAcceleration();
    l->onAcceleration = std::move(cb);
    l->autorelease();
    return l;
}

EventDispatcher& EventDispatcher::instance() {
    static EventDispatcher d;
    return d;
}

EventDispatcher::~EventDispatcher() {
    // Fingers still down at exit. Listeners are left alone: their callbacks may own nodes whose
    // destructors would call back into this dispatcher.
    for (auto& [id, t] : touches_) t->release();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node) return;
    if (listener->registered_) {
        log("EventDispatcher: listener registered twice");
        return;
    }
    listener->retain();
    listener->registered_ = true;
    listener->node_ = node;
    listener->fixedPriority_ = 0;
    // A listener on a node that isn't running starts paused and hears nothing until
    // resumeEventListenersForTarget() clears the flag.
    listener->paused_ = !node->isRunning();
    listeners_.push_back(listener);
    ++revision_;
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
    if (!listener) return;
    if (listener->registered_) {
        log("EventDispatcher: listener registered twice");
        return;
    }
    // Zero is reserved for scene-graph listeners.
    listener->retain();
    listener->registered_ = true;
    listener->node_ = nullptr;
    // With 0 kept, rebuild() would take this for a scene-graph listener and, finding no node,
    // leave it out of the order. As 1 it runs after the scene.
    listener->fixedPriority_ = priority == 0 ? 1 : priority;
    listener->paused_ = false;
    listeners_.push_back(listener);
    ++revision_;
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it == listeners_.end()) return;
    // Leaves the list before the release, which may destroy the listener and run destructors that
    // call back into this dispatcher.
    listeners_.erase(it);
    ++revision_;
    listener->registered_ = false;
    listener->node_ = nullptr;
    listener->release();
}

void EventDispatcher::removeEventListenersForType(EventListener::Type type) {
    std::vector<EventListener*> keep, drop;
    for (auto* l : listeners_) (l->getType() == type ? drop : keep).push_back(l);
    if (drop.empty()) return;
    listeners_ = keep;
    ++revision_;
    for (auto* l : drop) {
        l->registered_ = false;
        l->release();
    }
}

static bool isDescendantOrSelf(const Node* n, const Node* root, bool recursive) {
    if (n == root) return true;
    if (!recursive) return false;
    for (const Node* p = n ? n->getParent() : nullptr; p; p = p->getParent())
        if (p == root) return true;
    return false;
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    // Every destroyed node asks; most have no listener, so look before building anything.
    auto hit = [&](EventListener* l) { return l->node_ && isDescendantOrSelf(l->node_, node, recursive); };
    if (std::none_of(listeners_.begin(), listeners_.end(), hit)) return;
    std::vector<EventListener*> keep, drop;
    for (auto* l : listeners_) (hit(l) ? drop : keep).push_back(l);
    // The list is complete again before anything is released, so a destructor that re-enters the
    // dispatcher finds no dropped listener in it.
    listeners_ = keep;
    ++revision_;
    for (auto* l : drop) {
        l->registered_ = false;
        l->node_ = nullptr;
        l->release();
    }
}

void EventDispatcher::removeAllEventListeners() {
    std::vector<EventListener*> drop;
    drop.swap(listeners_);
    ++revision_;
    for (auto* l : drop) {
        l->registered_ = false;
        l->release();
    }
}

void EventDispatcher::pauseEventListenersForTarget(Node* node, bool recursive) {
    for (auto* l : listeners_)
        if (l->node_ && isDescendantOrSelf(l->node_, node, recursive)) l->paused_ = true;
}

void EventDispatcher::resumeEventListenersForTarget(Node* node, bool recursive) {
    for (auto* l : listeners_)
        if (l->node_ && isDescendantOrSelf(l->node_, node, recursive)) l->paused_ = false;
}

// Asked right before each delivery, because an earlier callback in the same dispatch may have
// removed, disabled or paused this listener.
bool EventDispatcher::isActive(EventListener* l) const {
    if (!l->registered_ || !l->enabled_ || l->paused_) return false;
    if (l->fixedPriority_ != 0) return true;
    return l->node_ && l->node_->isRunning();
}

namespace {
// Relies on the children being sorted by z order, as the first loop stops at the first
// non-negative one. A node with children at z -1 and 2 gives 0 to the first child, 1 to itself and
// 2 to the last, so higher numbers are drawn later.
void numberNodes(const Node* n, std::vector<std::pair<const void*, int>>& order, int& counter) {
    // Drawing order: children with negative z, the node, then the rest.
    const auto& kids = n->getChildren();
    size_t i = 0;
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) numberNodes(kids[i], order, counter);
    order.emplace_back(n, counter++);
    for (; i < kids.size(); ++i) numberNodes(kids[i], order, counter);
}
} // namespace

void EventDispatcher::rebuild(OrderCache& cache, EventListener::Type type) {
    Scene* scene = Director::getInstance()->getRunningScene();
    nodeOrder_.clear();
    int counter = 0;
    if (scene) numberNodes(scene, nodeOrder_, counter);
    // Sorted by node address, so that the lookup below can use a binary search.
    std::sort(nodeOrder_.begin(), nodeOrder_.end());

    // Negative fixed priorities first (lowest first), then the scene graph (topmost first),
    // then positive priorities (lowest first). Ties keep the order of registration.
    ranked_.clear();
    for (size_t i = 0; i < listeners_.size(); ++i) {
        EventListener* l = listeners_[i];
        if (l->getType() != type) continue;
        int reg = static_cast<int>(i);
        if (l->fixedPriority_ < 0) {
            ranked_.push_back({0, l->fixedPriority_, reg, l});
        } else if (l->fixedPriority_ > 0) {
            ranked_.push_back({2, l->fixedPriority_, reg, l});
        } else {
            // Counters start at 0, so the pair (node, 0) finds the node's entry whatever its
            // number. Listeners whose node is outside the running scene are left out.
            auto it = std::lower_bound(nodeOrder_.begin(), nodeOrder_.end(), std::pair<const void*, int>(l->node_, 0));
            // Negating the drawing number puts the topmost node first: numbers 0, 1, 2 become
            // ranks 0, -1, -2, and -2 sorts first.
            if (it != nodeOrder_.end() && it->first == l->node_) ranked_.push_back({1, -it->second, reg, l});
        }
    }
    std::sort(ranked_.begin(), ranked_.end(), [](const Ranked& a, const Ranked& b) {
        if (a.group != b.group) return a.group < b.group;
        if (a.rank != b.rank) return a.rank < b.rank;
        return a.registration < b.registration;
    });
    cache.list.clear();
    for (const Ranked& r : ranked_) cache.list.push_back(r.listener);
    cache.revision = revision_;
    cache.scene = scene;
    cache.valid = true;
}

const std::vector<EventListener*>& EventDispatcher::ordered(EventListener::Type type) {
    // Types other than KEYBOARD share the touch cache, which doesn't record its type; only
    // TOUCH_ONE_BY_ONE may be passed besides KEYBOARD.
    OrderCache& cache = type == EventListener::Type::KEYBOARD ? keyOrder_ : touchOrder_;
    if (!cache.valid || cache.revision != revision_ || cache.scene != Director::getInstance()->getRunningScene())
        rebuild(cache, type);
    return cache.list;
}

// Holds the listeners of one dispatch and a reference to each, so none is destroyed while the loop
// may still reach it. Nested dispatches take the next buffer by depth and must end in reverse
// order, as scopes do. The buffers are reused, and outer snapshots keep pointers to theirs, so
// snapshots_ must not move its elements when it grows.
class EventDispatcher::Snapshot {
public:
    Snapshot(EventDispatcher& d, EventListener::Type type) : d_(d) {
        if (d_.snapshots_.size() <= d_.depth_) d_.snapshots_.emplace_back();
        list_ = &d_.snapshots_[d_.depth_++];
        const auto& order = d_.ordered(type);
        list_->assign(order.begin(), order.end());
        for (auto* l : *list_) l->retain();
    }
    ~Snapshot() {
        // Releasing may destroy listeners; the buffer stays this dispatch's until it is cleared.
        for (auto* l : *list_) l->release();
        list_->clear();
        --d_.depth_;
    }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    const std::vector<EventListener*>& list() const { return *list_; }

private:
    EventDispatcher& d_;
    std::vector<EventListener*>* list_;
};

// Finds or creates the finger's touch, delivers the phase, then forgets the touch if it ended.
// touches_ stays sorted by finger id for the binary search. A move or end for an unknown finger is
// ignored.
void EventDispatcher::dispatchTouch(TouchPhase phase, int id, const Vec2& location) {
    Touch* touch = nullptr;
    auto it = std::lower_bound(touches_.begin(), touches_.end(), id,
                               [](const std::pair<int, Touch*>& e, int key) { return e.first < key; });
    bool known = it != touches_.end() && it->first == id;
    if (phase == TouchPhase::BEGAN) {
        if (known) {
            // A second "down" for a finger that never went up: end the old touch first.
            dispatchTouch(TouchPhase::CANCELLED, id, it->second->getLocation());
            // The nested dispatch erased the entry and its callbacks may have changed touches_
            // further, so the old iterator is invalid. If a callback began the same finger again,
            // that touch is dropped too.
            it = std::lower_bound(touches_.begin(), touches_.end(), id,
                                  [](const std::pair<int, Touch*>& e, int key) { return e.first < key; });
            if (it != touches_.end() && it->first == id) {
                it->second->release();
                it = touches_.erase(it);
            }
        }
        touch = new Touch();
        touch->setTouchInfo(id, location);
        touches_.insert(it, {id, touch});
    } else {
        if (!known) return;
        touch = it->second;
        touch->setTouchInfo(id, location);
    }
    // Keeps the touch alive through the callbacks, since a nested dispatch may end this finger and
    // release the reference held by touches_.
    touch->retain();
    if (enabled_) {
        Snapshot snap(*this, EventListener::Type::TOUCH_ONE_BY_ONE);
        for (auto* base : snap.list()) {
            auto* l = static_cast<EventListenerTouchOneByOne*>(base);
            if (!isActive(l)) continue;
            Event ev(Event::Type::TOUCH);
            ev.setCurrentTarget(l->node_);
            bool consumed = false;
            if (phase == TouchPhase::BEGAN) {
                // Returning true claims the finger. Only a claiming listener with swallow_ set
                // hides the touch from those behind it; others let it pass on.
                if (l->onTouchBegan && l->onTouchBegan(touch, &ev)) {
                    l->claim(id);
                    consumed = l->swallow_;
                }
            } else if (l->claims(id)) {
                if (phase == TouchPhase::MOVED) {
                    if (l->onTouchMoved) l->onTouchMoved(touch, &ev);
                } else {
                    // Given up before the callback, so a nested cancel from inside it doesn't
                    // report the end of this finger to the same listener twice.
                    l->unclaim(id);
                    if (phase == TouchPhase::ENDED && l->onTouchEnded) l->onTouchEnded(touch, &ev);
                    if (phase == TouchPhase::CANCELLED && l->onTouchCancelled) l->onTouchCancelled(touch, &ev);
                }
                consumed = l->swallow_;
            }
            if (consumed || ev.isStopped() || !enabled_) break;
        }
    }
    if (phase == TouchPhase::ENDED || phase == TouchPhase::CANCELLED) {
        // Listeners that never saw the end (delivery was off) forget the finger too.
        for (auto* base : listeners_)
            if (base->getType() == EventListener::Type::TOUCH_ONE_BY_ONE)
                static_cast<EventListenerTouchOneByOne*>(base)->unclaim(id);
        // Searched again because callbacks may have changed touches_. Comparing the pointer spares
        // a new touch that began under the same id in the meantime.
        auto jt = std::find_if(touches_.begin(), touches_.end(), [&](const auto& e) { return e.first == id; });
        if (jt != touches_.end() && jt->second == touch) {
            touches_.erase(jt);
            touch->release();
        }
    }
    touch->release();
}

void EventDispatcher::cancelAllTouches() {
    // Works on a copy, since each cancel erases its entry from touches_. A finger that a callback
    // has already ended is ignored by dispatchTouch().
    std::vector<std::pair<int, Vec2>> live;
    for (auto& [id, t] : touches_) live.push_back({id, t->getLocation()});
    for (auto& [id, loc] : live) dispatchTouch(TouchPhase::CANCELLED, id, loc);
}

void EventDispatcher::dispatchKey(KeyCode code, bool pressed) {
    if (!enabled_) return;
    Snapshot snap(*this, EventListener::Type::KEYBOARD);
    // Keys have no claim or swallow: each active listener hears the key until a callback stops the
    // event or turns delivery off.
    for (auto* base : snap.list()) {
        auto* l = static_cast<EventListenerKeyboard*>(base);
        if (!isActive(l)) continue;
        Event ev(Event::Type::KEYBOARD);
        ev.setCurrentTarget(l->node_);
        if (pressed && l->onKeyPressed) l->onKeyPressed(code, &ev);
        if (!pressed && l->onKeyReleased) l->onKeyReleased(code, &ev);
        if (ev.isStopped() || !enabled_) break;
    }
}

} // namespace eng
