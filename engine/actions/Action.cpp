#include "engine/actions/Action.h"

#include <algorithm>
#include <limits>

namespace eng {

void Action::startWithTarget(Node* target) {
    originalTarget_ = target;
    target_ = target;
}

void Action::stop() { target_ = nullptr; }

bool ActionInterval::initWithDuration(float d) {
    // A zero duration would divide by zero; it finishes in its first step instead.
    duration_ = std::max(d, std::numeric_limits<float>::epsilon());
    elapsed_ = 0;
    firstTick_ = true;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0;
    firstTick_ = true;
}

void ActionInterval::step(float dt) {
    // Time counts from the first step: an action started during frame N and stepped from
    // frame N+1 on finishes after exactly duration / dt steps.
    firstTick_ = false;
    elapsed_ += dt;
    // Frame steps of 1/60 s add up with rounding errors; a duration that is a whole number of
    // frames must end on that frame, not one later.
    if (elapsed_ + kTimeEpsilon >= duration_) elapsed_ = std::max(elapsed_, duration_);
    float t = duration_ > 0 ? elapsed_ / duration_ : 1.0f;
    update(std::clamp(t, 0.0f, 1.0f));
}

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    done_ = false;
}

void ActionInstant::step(float dt) {
    done_ = true;
    update(1.0f);
}

} // namespace eng
