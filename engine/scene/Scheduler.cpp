/*
 * Runs per-frame callbacks in priority order and then keyed timers, once per call of update. The
 * scheduler owns its entries through raw pointers. Removal just marks an entry, and compact
 * deletes marked ones when no pass is running, so callbacks may schedule and unschedule freely
 * while the lists are being walked. Paused owners are remembered apart from their entries, so
 * pausing also covers what is scheduled later.
 */
#include "engine/scene/Scheduler.h"

#include <algorithm>

namespace eng {

Scheduler& Scheduler::instance() {
    static Scheduler s;
    return s;
}

// An owner has at most one live update entry, so a second call replaces the callback. Entries
// marked removed are ignored, which lets an owner unschedule and schedule again within the same
// pass.
void Scheduler::scheduleUpdate(void* owner, int priority, bool paused, Callback cb) {
    for (Update* u : pendingUpdates_)
        if (u->owner == owner && !u->removed) {
            u->cb = std::move(cb);
            return;
        }
    for (Update* u : updates_)
        if (u->owner == owner && !u->removed) {
            u->cb = std::move(cb);
            u->priority = priority;
            return;
        }
    auto* u = new Update{owner, priority, std::move(cb), paused || isTargetPaused(owner)};
    // Inserting by priority would shift the indices update is walking, making it repeat or miss
    // entries, so the new one waits in pendingUpdates_ until compact.
    if (updating_) {
        pendingUpdates_.push_back(u);
        return;
    }
    insertUpdate(u);
}

// Expects updates_ to be sorted. Adding priority 0 to 0, 0, 5 places it third, so lower numbers
// run first and equal ones in the order they were added.
void Scheduler::insertUpdate(Update* u) {
    int priority = u->priority;
    // Stable by priority: insert after the last entry with the same or lower priority.
    auto it = std::upper_bound(updates_.begin(), updates_.end(), priority,
                               [](int p, const Update* e) { return p < e->priority; });
    updates_.insert(it, u);
}

void Scheduler::unscheduleUpdate(void* owner) {
    for (Update* u : pendingUpdates_)
        if (u->owner == owner) u->removed = true;
    for (Update* u : updates_)
        if (u->owner == owner) u->removed = true;
    if (!updating_) compact();
}

void Scheduler::schedule(Callback cb, void* owner, float interval, int repeat, float delay, bool paused,
                         const std::string& key) {
    for (Timer* t : timers_)
        if (t->owner == owner && t->key == key && !t->removed) {
            // Rescheduling an existing key changes its interval only, as a restart would lose runs.
            t->interval = interval;
            return;
        }
    auto* t = new Timer{owner, key, std::move(cb), interval, delay, 0, repeat, 0, delay > 0,
                        paused || isTargetPaused(owner)};
    // Appending is possible even during a pass: update walks by index up to the size it noted
    // beforehand.
    timers_.push_back(t);
}

void Scheduler::unschedule(const std::string& key, void* owner) {
    for (Timer* t : timers_)
        if (t->owner == owner && t->key == key) t->removed = true;
    if (!updating_) compact();
}

// A paused timer still counts as scheduled.
bool Scheduler::isScheduled(const std::string& key, const void* owner) const {
    for (Timer* t : timers_)
        if (t->owner == owner && t->key == key && !t->removed) return true;
    return false;
}

void Scheduler::unscheduleAllForTarget(void* owner) {
    for (Timer* t : timers_)
        if (t->owner == owner) t->removed = true;
    for (Update* u : updates_)
        if (u->owner == owner) u->removed = true;
    for (Update* u : pendingUpdates_)
        if (u->owner == owner) u->removed = true;
    // The paused state is forgotten too, so anything this owner schedules afterwards starts
    // running unless paused is passed.
    pausedOwners_.erase(std::remove(pausedOwners_.begin(), pausedOwners_.end(), owner), pausedOwners_.end());
    if (!updating_) compact();
}

void Scheduler::unscheduleAll() {
    for (Timer* t : timers_) t->removed = true;
    for (Update* u : updates_) u->removed = true;
    for (Update* u : pendingUpdates_) u->removed = true;
    pausedOwners_.clear();
    if (!updating_) compact();
}

void Scheduler::pauseTarget(void* owner) {
    // Recorded once even if the owner has no entries yet; scheduleUpdate and schedule consult this
    // list for new ones.
    if (!isTargetPaused(owner)) pausedOwners_.push_back(owner);
    for (Timer* t : timers_)
        if (t->owner == owner) t->paused = true;
    for (Update* u : updates_)
        if (u->owner == owner) u->paused = true;
    for (Update* u : pendingUpdates_)
        if (u->owner == owner) u->paused = true;
}

void Scheduler::resumeTarget(void* owner) {
    pausedOwners_.erase(std::remove(pausedOwners_.begin(), pausedOwners_.end(), owner), pausedOwners_.end());
    for (Timer* t : timers_)
        if (t->owner == owner) t->paused = false;
    for (Update* u : updates_)
        if (u->owner == owner) u->paused = false;
    for (Update* u : pendingUpdates_)
        if (u->owner == owner) u->paused = false;
}

bool Scheduler::isTargetPaused(const void* owner) const {
    return std::find(pausedOwners_.begin(), pausedOwners_.end(), owner) != pausedOwners_.end();
}

// Must not run during a pass, since update still holds pointers to entries. Pending entries are
// merged first, so those cancelled while waiting are deleted by the same sweep.
void Scheduler::compact() {
    std::vector<Update*> pending;
    pending.swap(pendingUpdates_);
    for (Update* u : pending) insertUpdate(u);
    auto dropU = [](Update* u) { if (u->removed) { delete u; return true; } return false; };
    updates_.erase(std::remove_if(updates_.begin(), updates_.end(), dropU), updates_.end());
    auto dropT = [](Timer* t) { if (t->removed) { delete t; return true; } return false; };
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), dropT), timers_.end());
}

void Scheduler::update(float dt) {
    // The scale affects timers' delays and intervals as well as the time given to update
    // callbacks.
    dt *= timeScale_;
    updating_ = true;
    // Entries added during this pass wait for the next frame.
    size_t nu = updates_.size();
    for (size_t i = 0; i < nu && i < updates_.size(); ++i) {
        Update* u = updates_[i];
        if (u->removed || u->paused) continue;
        // The copy keeps the running callback alive if it calls scheduleUpdate for its own owner,
        // which overwrites u->cb.
        Callback cb = u->cb;
        cb(dt);
    }
    size_t nt = timers_.size();
    for (size_t i = 0; i < nt && i < timers_.size(); ++i) {
        Timer* t = timers_[i];
        if (t->removed || t->paused) continue;
        t->elapsed += dt;
        // Accumulated frame steps carry rounding errors; allow a little slack so a delay of a
        // whole number of frames fires on that frame.
        constexpr float eps = 1e-4f;
        if (t->useDelay) {
            if (t->elapsed + eps < t->delay) continue;
            // The first run comes when the delay ends, not an interval later: delay 1 and interval
            // 0.5 fire at about 1, 1.5 and 2.
            t->elapsed = std::max(0.0f, t->elapsed - t->delay);
            t->useDelay = false;
        } else if (t->elapsed + eps < t->interval) {
            continue;
        } else {
            // The excess carries over so the rhythm does not drift: interval 0.5 with frames of
            // 0.3 fires at 0.6 and keeps 0.1. A timer fires at most once per frame, so after a
            // step of 1.2 the remaining 0.7 fires it again on the next frame.
            t->elapsed = t->interval > 0 ? std::max(0.0f, t->elapsed - t->interval) : 0;
        }
        Callback cb = t->cb;
        // A timer with an interval receives that interval, not the time really passed; one with
        // interval 0 runs every frame and receives the scaled frame time.
        cb(t->interval > 0 ? t->interval : dt);
        if (t->removed) continue;
        // The count is compared before it is raised, so repeat is the number of extra runs: 0
        // fires once, 2 fires three times.
        if (t->repeat != REPEAT_FOREVER && t->runs++ >= t->repeat) t->removed = true;
    }
    updating_ = false;
    compact();
}

} // namespace eng
