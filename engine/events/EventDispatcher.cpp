#include "engine/events/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/events/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace eng {

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* l = new EventListenerTouchOneByOne();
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
    listener->paused_ = !node->isRunning();
    listeners_.push_back(listener);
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
    listener->fixedPriority_ = priority == 0 ? 1 : priority;
    listener->paused_ = false;
    listeners_.push_back(listener);
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it == listeners_.end()) return;
    listeners_.erase(it);
    listener->registered_ = false;
    listener->node_ = nullptr;
    listener->release();
}

void EventDispatcher::removeEventListenersForType(EventListener::Type type) {
    std::vector<EventListener*> keep, drop;
    for (auto* l : listeners_) (l->getType() == type ? drop : keep).push_back(l);
    listeners_ = keep;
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
    std::vector<EventListener*> keep, drop;
    for (auto* l : listeners_) (l->node_ && isDescendantOrSelf(l->node_, node, recursive) ? drop : keep).push_back(l);
    listeners_ = keep;
    for (auto* l : drop) {
        l->registered_ = false;
        l->node_ = nullptr;
        l->release();
    }
}

void EventDispatcher::removeAllEventListeners() {
    std::vector<EventListener*> drop;
    drop.swap(listeners_);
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

bool EventDispatcher::isActive(EventListener* l) const {
    if (!l->registered_ || !l->enabled_ || l->paused_) return false;
    if (l->fixedPriority_ != 0) return true;
    return l->node_ && l->node_->isRunning();
}

namespace {
void numberNodes(Node* n, std::unordered_map<const Node*, int>& order, int& counter) {
    // Drawing order: children with negative z, the node, then the rest.
    const auto& kids = n->getChildren();
    size_t i = 0;
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) numberNodes(kids[i], order, counter);
    order[n] = counter++;
    for (; i < kids.size(); ++i) numberNodes(kids[i], order, counter);
}
} // namespace

std::vector<EventListener*> EventDispatcher::ordered(EventListener::Type type) {
    std::unordered_map<const Node*, int> order;
    int counter = 0;
    if (Scene* s = Director::getInstance()->getRunningScene()) numberNodes(s, order, counter);
    std::vector<EventListener*> neg, graph, pos;
    for (auto* l : listeners_) {
        if (l->getType() != type) continue;
        if (l->fixedPriority_ < 0) neg.push_back(l);
        else if (l->fixedPriority_ > 0) pos.push_back(l);
        else if (order.count(l->node_)) graph.push_back(l);
    }
    auto byPriority = [](EventListener* a, EventListener* b) { return a->fixedPriority_ < b->fixedPriority_; };
    std::stable_sort(neg.begin(), neg.end(), byPriority);
    std::stable_sort(pos.begin(), pos.end(), byPriority);
    // Topmost first; for listeners on the same node, the later registration first.
    std::stable_sort(graph.begin(), graph.end(),
                     [&](EventListener* a, EventListener* b) { return order[a->node_] > order[b->node_]; });
    std::vector<EventListener*> all;
    all.insert(all.end(), neg.begin(), neg.end());
    all.insert(all.end(), graph.begin(), graph.end());
    all.insert(all.end(), pos.begin(), pos.end());
    for (auto* l : all) l->retain();
    return all;
}

void EventDispatcher::dispatchTouch(TouchPhase phase, int id, const Vec2& location) {
    Touch* touch = nullptr;
    auto it = touches_.find(id);
    if (phase == TouchPhase::BEGAN) {
        if (it != touches_.end()) {
            // A second "down" for a finger that never went up: end the old touch first.
            dispatchTouch(TouchPhase::CANCELLED, id, it->second->getLocation());
        }
        touch = new Touch();
        touch->setTouchInfo(id, location);
        touches_[id] = touch;
    } else {
        if (it == touches_.end()) return;
        touch = it->second;
        touch->setTouchInfo(id, location);
    }
    touch->retain();
    if (enabled_) {
        auto list = ordered(EventListener::Type::TOUCH_ONE_BY_ONE);
        for (auto* base : list) {
            auto* l = static_cast<EventListenerTouchOneByOne*>(base);
            if (!isActive(l)) continue;
            Event ev(Event::Type::TOUCH);
            ev.setCurrentTarget(l->node_);
            bool consumed = false;
            if (phase == TouchPhase::BEGAN) {
                if (l->onTouchBegan && l->onTouchBegan(touch, &ev)) {
                    l->claimed_.insert(id);
                    consumed = l->swallow_;
                }
            } else if (l->claimed_.count(id)) {
                if (phase == TouchPhase::MOVED) {
                    if (l->onTouchMoved) l->onTouchMoved(touch, &ev);
                } else {
                    l->claimed_.erase(id);
                    if (phase == TouchPhase::ENDED && l->onTouchEnded) l->onTouchEnded(touch, &ev);
                    if (phase == TouchPhase::CANCELLED && l->onTouchCancelled) l->onTouchCancelled(touch, &ev);
                }
                consumed = l->swallow_;
            }
            if (consumed || ev.isStopped() || !enabled_) break;
        }
        for (auto* l : list) l->release();
    }
    if (phase == TouchPhase::ENDED || phase == TouchPhase::CANCELLED) {
        // Listeners that never saw the end (delivery was off) forget the finger too.
        for (auto* base : listeners_)
            if (base->getType() == EventListener::Type::TOUCH_ONE_BY_ONE)
                static_cast<EventListenerTouchOneByOne*>(base)->claimed_.erase(id);
        auto jt = touches_.find(id);
        if (jt != touches_.end() && jt->second == touch) {
            touches_.erase(jt);
            touch->release();
        }
    }
    touch->release();
}

void EventDispatcher::cancelAllTouches() {
    std::vector<std::pair<int, Vec2>> live;
    for (auto& [id, t] : touches_) live.push_back({id, t->getLocation()});
    for (auto& [id, loc] : live) dispatchTouch(TouchPhase::CANCELLED, id, loc);
}

void EventDispatcher::dispatchKey(KeyCode code, bool pressed) {
    if (!enabled_) return;
    auto list = ordered(EventListener::Type::KEYBOARD);
    for (auto* base : list) {
        auto* l = static_cast<EventListenerKeyboard*>(base);
        if (!isActive(l)) continue;
        Event ev(Event::Type::KEYBOARD);
        ev.setCurrentTarget(l->node_);
        if (pressed && l->onKeyPressed) l->onKeyPressed(code, &ev);
        if (!pressed && l->onKeyReleased) l->onKeyReleased(code, &ev);
        if (ev.isStopped() || !enabled_) break;
    }
    for (auto* l : list) l->release();
}

} // namespace eng
