#include "engine/actions/ActionFloat.h"

namespace eng {

ActionFloat* ActionFloat::create(float duration, float from, float to, Callback callback) {
    auto* a = new ActionFloat();
    a->initWithDuration(duration);
    a->from_ = from;
    a->to_ = to;
    a->callback_ = std::move(callback);
    a->autorelease();
    return a;
}

ActionFloat* ActionFloat::clone() const { return create(duration_, from_, to_, callback_); }

ActionFloat* ActionFloat::reverse() const { return create(duration_, to_, from_, callback_); }

void ActionFloat::update(float t) {
    if (!callback_) return;
    // The last frame hands over exactly the end value; eased values beyond 1 overshoot.
    float v = t == 1 ? to_ : from_ + (to_ - from_) * t;
    retain(); // the callback may stop the actions that own this one
    callback_(v);
    release();
}

} // namespace eng
