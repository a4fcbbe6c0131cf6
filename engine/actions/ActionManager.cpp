/*
 * Keeps one entry per target node, holding the actions that run on it, and steps them all once per
 * update(). Actions may add, remove or pause actions from inside their callbacks, so removal
 * during an update only empties the slot, and compact() later erases empty slots and entries. The
 * updating_ flag decides whether compact() runs at once or waits for the end of the update.
 */
#include "engine/actions/ActionManager.h"
#include "engine/actions/Action.h"
#include "engine/scene/Node.h"

#include <algorithm>

namespace eng {

ActionManager& ActionManager::instance() {
    static ActionManager m;
    return m;
}

ActionManager::Entry* ActionManager::find(const Node* target) const {
    for (Entry* e : entries_)
        if (e->target == target && !e->removed) return e;
    return nullptr;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    Entry* e = find(target);
    if (!e) {
        // The paused argument counts only when the entry is new; a target that already has one
        // keeps its current state.
        e = new Entry{target, {}, paused, false};
        // One reference per entry, however many actions it holds; compact() gives it back.
        target->retain();
        entries_.push_back(e);
    }
    action->retain();
    e->actions.push_back(action);
    action->startWithTarget(target);
}

static void releaseSlot(Action*& slot) {
    if (!slot) return;
    Action* a = slot;
    // Cleared before stop() runs, so a removal triggered from inside stop() finds an empty slot
    // and cannot release the action twice.
    slot = nullptr;
    // An action removed while running is stopped first, so it can undo temporary state (a blink
    // restores visibility) and a composite removed from inside one of its callbacks runs no
    // further parts.
    if (a->getTarget()) a->stop();
    a->release();
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    for (Entry* e : entries_) {
        if (e->removed) continue;
        for (auto& slot : e->actions) {
            if (slot == action) {
                releaseSlot(slot);
                // During an update the vector must keep its layout, because update() is walking it
                // by index.
                if (!updating_) compact();
                return;
            }
        }
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Entry* e = find(target);
    if (!e) return;
    for (auto& slot : e->actions) releaseSlot(slot);
    if (!updating_) compact();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Entry* e = find(target);
    if (!e) return;
    for (auto& slot : e->actions) {
        if (slot && slot->getTag() == tag) {
            releaseSlot(slot);
            break;
        }
    }
    if (!updating_) compact();
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    Entry* e = find(target);
    if (!e) return;
    for (auto& slot : e->actions)
        if (slot && slot->getTag() == tag) releaseSlot(slot);
    if (!updating_) compact();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Entry* e = find(target);
    if (!e) return nullptr;
    for (Action* a : e->actions)
        if (a && a->getTag() == tag) return a;
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Entry* e = find(target);
    if (!e) return 0;
    // Emptied slots stay in the vector until compact(), so size() would count too many.
    return static_cast<size_t>(std::count_if(e->actions.begin(), e->actions.end(), [](Action* a) { return a; }));
}

void ActionManager::pauseTarget(Node* target) {
    if (Entry* e = find(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Entry* e = find(target)) e->paused = false;
}

void ActionManager::removeAll() {
    for (Entry* e : entries_)
        for (auto& slot : e->actions) releaseSlot(slot);
    if (!updating_) compact();
}

void ActionManager::compact() {
    // Entries whose actions are all gone release their target; done in two passes because
    // releasing a target may destroy nodes that stop further actions.
    std::vector<Node*> toRelease;
    auto it = entries_.begin();
    while (it != entries_.end()) {
        Entry* e = *it;
        e->actions.erase(std::remove(e->actions.begin(), e->actions.end(), nullptr), e->actions.end());
        if (e->actions.empty() || e->removed) {
            toRelease.push_back(e->target);
            delete e;
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    for (Node* n : toRelease) n->release();
}

void ActionManager::update(float dt) {
    updating_ = true;
    // A step may append to entries_, so the loop walks a copy. The Entry pointers in it stay valid
    // because compact(), which deletes entries, is held back while updating_ is set.
    std::vector<Entry*> snapshot = entries_;
    for (Entry* e : snapshot) {
        if (e->removed || e->paused) continue;
        size_t count = e->actions.size(); // actions added during this update wait a frame
        // Indexing instead of iterators, since addAction() may reallocate the vector during a
        // step.
        for (size_t i = 0; i < count && i < e->actions.size(); ++i) {
            Action* a = e->actions[i];
            if (!a) continue;
            // Keeps the action alive through step() even if it removes itself, so that it can
            // still be compared and asked isDone() below.
            a->retain();
            a->step(dt);
            // The slot no longer holds the action if the step removed it; it has then been stopped
            // and released already.
            if (e->actions[i] == a && a->isDone()) {
                a->stop();
                releaseSlot(e->actions[i]);
            }
            a->release();
            // A pause requested by an action takes effect at once for the target's remaining
            // actions.
            if (e->paused) break;
        }
    }
    updating_ = false;
    compact();
}

} // namespace eng
