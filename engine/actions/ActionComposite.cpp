/*
 * Splits the progress of one action over the actions it holds. Each composite retains its parts
 * when created, releases them when destroyed, and starts, updates and stops them itself instead of
 * calling their step(). A part that reaches its end gets update(1) and then stop(). That update
 * may run code that stops the composite, so the loops look at the target afterwards, and at the
 * running flags where there are any, before they touch the part again.
 */
#include "engine/actions/ActionComposite.h"

#include <algorithm>

#include "engine/base/Log.h"

namespace eng {

namespace {
template <class T> T* autoreleased(T* a) {
    a->autorelease();
    return a;
}

// Each part in the result is retained once; releaseParts() has to give that back.
std::vector<FiniteTimeAction*> retainedParts(const std::vector<FiniteTimeAction*>& in, const char* who) {
    std::vector<FiniteTimeAction*> out;
    out.reserve(in.size());
    for (FiniteTimeAction* a : in) {
        if (!a) {
            log("%s: null action skipped", who);
            continue;
        }
        a->retain();
        out.push_back(a);
    }
    return out;
}

void releaseParts(std::vector<FiniteTimeAction*>& parts) {
    for (FiniteTimeAction* a : parts) a->release();
    parts.clear();
}

// Copies of the parts, or reversed copies (in reverse order when `backwards`); empty with
// `ok` false when a part has no reverse. The copies are autoreleased.
std::vector<FiniteTimeAction*> copyParts(const std::vector<FiniteTimeAction*>& parts, bool reversed, bool backwards,
                                         bool& ok) {
    std::vector<FiniteTimeAction*> out;
    ok = true;
    for (FiniteTimeAction* a : parts) {
        FiniteTimeAction* c = reversed ? a->reverse() : a->clone();
        if (!c) {
            // One missing copy voids the whole list. Copies already made need no release here, as
            // the pool holds them.
            ok = false;
            return {};
        }
        out.push_back(c);
    }
    // Undoing a fade followed by a tint means undoing the tint first.
    if (backwards) std::reverse(out.begin(), out.end());
    return out;
}
} // namespace

// ---- DelayTime ----

DelayTime* DelayTime::create(float duration) {
    auto* a = new DelayTime();
    a->initWithDuration(duration);
    return autoreleased(a);
}

DelayTime* DelayTime::clone() const { return create(duration_); }

// ---- Sequence ----

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* s = new Sequence();
    s->init(actions);
    return autoreleased(s);
}

void Sequence::init(const std::vector<FiniteTimeAction*>& actions) {
    actions_ = retainedParts(actions, "Sequence");
    starts_.clear();
    float total = 0;
    for (FiniteTimeAction* a : actions_) {
        // A running sum: durations 0.5, 1.5 and 1 give starts 0, 0.5 and 2 and a total of 3.
        // Without parts the total is 0, which initWithDuration() raises to a tiny positive value.
        starts_.push_back(total);
        total += a->getDuration();
    }
    initWithDuration(total);
}

Sequence::~Sequence() { releaseParts(actions_); }

Sequence* Sequence::clone() const {
    bool ok;
    return create(copyParts(actions_, false, false, ok));
}

Sequence* Sequence::reverse() const {
    bool ok;
    auto parts = copyParts(actions_, true, true, ok);
    // FadeTo, for one, has no reverse, so a sequence that holds one gives null rather than a
    // partial reverse.
    return ok ? create(parts) : nullptr;
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // No part starts here. Each starts in update() when its turn comes, so a fade reads the
    // opacity that the parts before it have left.
    current_ = 0;
    currentStarted_ = false;
}

void Sequence::stop() {
    // Only the running part needs a stop: those before it have had theirs and those after it have
    // not started. The flag drops first, so a nested stop() finds nothing to stop.
    if (current_ < actions_.size() && currentStarted_) {
        currentStarted_ = false;
        actions_[current_]->stop();
    }
    ActionInterval::stop();
}

void Sequence::update(float t) {
    // Parts only move forward: an easing that swings back before the running part's start
    // extends that part rather than rewinding finished ones.
    float time = t * duration_;
    while (target_ && current_ < actions_.size()) {
        FiniteTimeAction* a = actions_[current_];
        const float start = starts_[current_];
        const float d = a->getDuration();
        if (!currentStarted_) {
            // An easing can begin below zero; the first part then waits until the time reaches its
            // start.
            if (t < 1 && time + kTimeEpsilon < start) return;
            a->startWithTarget(target_);
            currentStarted_ = true;
        }
        // With parts of 0.5 s and 1.5 s, t = 0.5 gives a time of 1 s: the first part ends, then
        // the loop starts the second and hands it 0.5 / 1.5, about 0.33. A part of zero duration
        // ends here in the pass that starts it, before the division by d.
        if (t >= 1 || time + kTimeEpsilon >= start + d) {
            a->update(1);
            // The part's callback may have stopped this sequence (target removed with cleanup),
            // which already stopped the part.
            if (!target_ || !currentStarted_) return;
            currentStarted_ = false;
            a->stop();
            ++current_;
            continue;
        }
        a->update((time - start) / d);
        return;
    }
}

// ---- Spawn ----

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* s = new Spawn();
    s->init(actions);
    return autoreleased(s);
}

void Spawn::init(const std::vector<FiniteTimeAction*>& actions) {
    actions_ = retainedParts(actions, "Spawn");
    float longest = 0;
    for (FiniteTimeAction* a : actions_) longest = std::max(longest, a->getDuration());
    // Parts count as finished until started, so a stop() before the first start leaves them alone.
    finished_.assign(actions_.size(), true);
    initWithDuration(longest);
}

Spawn::~Spawn() { releaseParts(actions_); }

Spawn* Spawn::clone() const {
    bool ok;
    return create(copyParts(actions_, false, false, ok));
}

Spawn* Spawn::reverse() const {
    bool ok;
    auto parts = copyParts(actions_, true, false, ok);
    return ok ? create(parts) : nullptr;
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    for (size_t i = 0; i < actions_.size(); ++i) {
        finished_[i] = false;
        actions_[i]->startWithTarget(target);
    }
}

void Spawn::stop() {
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (!finished_[i]) {
            finished_[i] = true;
            actions_[i]->stop();
        }
    }
    ActionInterval::stop();
}

void Spawn::update(float t) {
    const float time = t * duration_;
    for (size_t i = 0; i < actions_.size() && target_; ++i) {
        // A finished part keeps its end state even if an easing brings the time back below its
        // duration.
        if (finished_[i]) continue;
        FiniteTimeAction* a = actions_[i];
        const float d = a->getDuration();
        if (t >= 1 || time + kTimeEpsilon >= d) {
            a->update(1);
            // If update(1) led to stop(), that has already stopped this part and the other
            // unfinished ones.
            if (!target_ || finished_[i]) return;
            finished_[i] = true;
            a->stop();
        } else {
            a->update(time / d);
        }
    }
}

// ---- Repeat ----

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    if (!action) {
        log("Repeat: null action");
        return nullptr;
    }
    auto* r = new Repeat();
    action->retain();
    r->inner_ = action;
    r->times_ = times;
    r->initWithDuration(action->getDuration() * static_cast<float>(times));
    return autoreleased(r);
}

Repeat::~Repeat() {
    if (inner_) inner_->release();
}

// The inner action is cloned too, because it holds the target and progress of its own run.
Repeat* Repeat::clone() const { return create(inner_->clone(), times_); }

Repeat* Repeat::reverse() const {
    FiniteTimeAction* r = inner_->reverse();
    return r ? create(r, times_) : nullptr;
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    completed_ = 0;
    innerRunning_ = false;
    // With 0 times the inner action is never started, and update() has nothing to do.
    if (times_ > 0) {
        inner_->startWithTarget(target);
        innerRunning_ = true;
    }
}

void Repeat::stop() {
    if (innerRunning_) {
        innerRunning_ = false;
        inner_->stop();
    }
    ActionInterval::stop();
}

void Repeat::update(float t) {
    const float time = t * duration_;
    const float d = inner_->getDuration();
    while (target_ && completed_ < times_) {
        const float runStart = static_cast<float>(completed_) * d;
        // For 4 runs of 0.5 s, t = 0.6 gives a time of 1.2 s: two runs are complete, and the
        // third, which began at 1 s, gets 0.2 / 0.5 = 0.4. A long frame may complete several runs
        // in one call.
        if (t >= 1 || time + kTimeEpsilon >= runStart + d) {
            inner_->update(1);
            if (!target_ || !innerRunning_) return;
            innerRunning_ = false;
            inner_->stop();
            ++completed_;
            // No restart after the last run, which would leave the inner action running past the
            // end.
            if (completed_ < times_ && target_) {
                inner_->startWithTarget(target_);
                innerRunning_ = true;
            }
            continue;
        }
        inner_->update((time - runStart) / d);
        return;
    }
}

// ---- RepeatForever ----

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (!action) {
        log("RepeatForever: null action");
        return nullptr;
    }
    auto* r = new RepeatForever();
    action->retain();
    r->inner_ = action;
    return autoreleased(r);
}

RepeatForever::~RepeatForever() {
    if (inner_) inner_->release();
}

RepeatForever* RepeatForever::clone() const { return create(inner_->clone()); }

RepeatForever* RepeatForever::reverse() const {
    ActionInterval* r = inner_->reverse();
    return r ? create(r) : nullptr;
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    // A target means the inner action is running; after the first stop() it is null, so a second
    // one does not reach the inner action.
    if (target_) inner_->stop();
    Action::stop();
}

void RepeatForever::step(float dt) {
    if (!target_) return;
    const float d = inner_->getDuration();
    // A run shorter than the time tolerance finishes once per frame (no spinning).
    if (d <= kTimeEpsilon) {
        inner_->update(1);
        if (!target_) return;
        inner_->stop();
        inner_->startWithTarget(target_);
        elapsed_ = 0;
        return;
    }
    elapsed_ += dt;
    // With runs of 1 s, 0.9 s elapsed and a step of 0.25 s, one run ends and the next begins with
    // 0.15 s. A step longer than several runs ends each of them in turn.
    while (elapsed_ + kTimeEpsilon >= d) {
        inner_->update(1);
        if (!target_) return;
        inner_->stop();
        inner_->startWithTarget(target_);
        // A run may end up to the tolerance early, at 0.99995 of 1 s for example; the clamp keeps
        // the next run from beginning at a negative time.
        elapsed_ = std::max(0.0f, elapsed_ - d);
    }
    inner_->update(elapsed_ / d);
}

} // namespace eng
