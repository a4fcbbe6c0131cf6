/*
 * Bends the progress of an interval action through a curve. The free functions in easing map a
 * progress value to an eased one and keep no state. ActionEase holds a retained inner action,
 * gives itself the same duration, and forwards start and stop to it. On each update the wrapper's
 * own progress goes through the virtual ease() and the result goes to the inner action's update(),
 * so the inner action is driven by the wrapper and not by a clock of its own.
 */
#include "engine/actions/ActionEase.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"

namespace eng {

namespace easing {

namespace {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kBackOvershoot = 1.70158f;
// The in-out back curve overshoots by about the same amount on each half.
constexpr float kBackInOutOvershoot = kBackOvershoot * 1.525f;
} // namespace

float sineIn(float t) { return 1 - std::cos(t * kPi / 2); }
float sineOut(float t) { return std::sin(t * kPi / 2); }
float sineInOut(float t) { return -0.5f * (std::cos(kPi * t) - 1); }

// Negative until t passes s / (s + 1), about 0.63, with the lowest point near -0.1 at t = 0.42. An
// inner action therefore has to cope with progress below 0, and with progress above 1 from
// backOut, which equals 1 - backIn(1 - t).
float backIn(float t) {
    const float s = kBackOvershoot;
    return t * t * ((s + 1) * t - s);
}

float backOut(float t) {
    const float s = kBackOvershoot;
    t -= 1;
    return t * t * ((s + 1) * t + s) + 1;
}

float backInOut(float t) {
    const float s = kBackInOutOvershoot;
    t *= 2;
    if (t < 1) return 0.5f * (t * t * ((s + 1) * t - s));
    t -= 2;
    return 0.5f * (t * t * ((s + 1) * t + s) + 2);
}

// The ends are returned directly because the decaying power never reaches zero: at t = 0 it is
// still 2^-10, about 0.001. The shift s of a quarter period puts the sine at -1 when t reaches 1,
// so the negated product arrives at exactly full size there.
float elasticIn(float t, float period) {
    if (t <= 0 || t >= 1) return t <= 0 ? 0.0f : 1.0f;
    const float s = period / 4;
    t -= 1;
    return -std::pow(2.0f, 10 * t) * std::sin((t - s) * 2 * kPi / period);
}

float elasticOut(float t, float period) {
    if (t <= 0 || t >= 1) return t <= 0 ? 0.0f : 1.0f;
    const float s = period / 4;
    return std::pow(2.0f, -10 * t) * std::sin((t - s) * 2 * kPi / period) + 1;
}

float elasticInOut(float t, float period) {
    if (t <= 0 || t >= 1) return t <= 0 ? 0.0f : 1.0f;
    const float s = period / 4;
    // Remaps 0..1 to -1..1 so the two halves meet at 0, where both formulas give 0.5.
    t = t * 2 - 1;
    if (t < 0) return -0.5f * std::pow(2.0f, 10 * t) * std::sin((t - s) * 2 * kPi / period);
    return std::pow(2.0f, -10 * t) * std::sin((t - s) * 2 * kPi / period) * 0.5f + 1;
}

float bounceOut(float t) {
    // Four parabolic arcs of falling height.
    constexpr float k = 7.5625f;
    // k is 2.75 squared, so this arc reaches 1 exactly at t = 1 / 2.75. The later arcs are centred
    // on their low points and also touch 1 at both borders; t = 0.5 gives 7.5625 * 0.002066 +
    // 0.75, about 0.766.
    if (t < 1 / 2.75f) return k * t * t;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return k * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return k * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return k * t * t + 0.984375f;
}

float bounceIn(float t) { return 1 - bounceOut(1 - t); }

float bounceInOut(float t) {
    if (t < 0.5f) return 0.5f * bounceIn(t * 2);
    return 0.5f * bounceOut(t * 2 - 1) + 0.5f;
}

// Without the test the curve would start at 2^-10 instead of 0; exponentialOut has the matching
// case at its end.
float exponentialIn(float t) { return t <= 0 ? 0.0f : std::pow(2.0f, 10 * (t - 1)); }
float exponentialOut(float t) { return t >= 1 ? 1.0f : 1 - std::pow(2.0f, -10 * t); }

float exponentialInOut(float t) {
    if (t <= 0 || t >= 1) return t <= 0 ? 0.0f : 1.0f;
    if (t < 0.5f) return 0.5f * std::pow(2.0f, 10 * (2 * t - 1));
    return 0.5f * (2 - std::pow(2.0f, -10 * (2 * t - 1)));
}

// A fractional power of a negative number has no real value: nested easings that swing outside
// 0..1 are held at the ends here.
float powerIn(float t, float rate) { return std::pow(std::clamp(t, 0.0f, 1.0f), rate); }
// The inverse function of powerIn for the same rate: with rate 2, 0.25 becomes 0.5. The rate is a
// divisor here and must not be zero.
float powerOut(float t, float rate) { return std::pow(std::clamp(t, 0.0f, 1.0f), 1 / rate); }

float powerInOut(float t, float rate) {
    t = std::clamp(t, 0.0f, 1.0f) * 2;
    if (t < 1) return 0.5f * std::pow(t, rate);
    return 1 - 0.5f * std::pow(2 - t, rate);
}

float quadraticIn(float t) { return t * t; }
float quadraticOut(float t) { return -t * (t - 2); }

float quadraticInOut(float t) {
    t *= 2;
    if (t < 1) return 0.5f * t * t;
    t -= 1;
    return -0.5f * (t * (t - 2) - 1);
}

} // namespace easing

ActionEase::~ActionEase() {
    if (inner_) inner_->release();
}

bool ActionEase::initWithAction(ActionInterval* action) {
    if (!action) {
        log("ActionEase: null action");
        return false;
    }
    initWithDuration(action->getDuration());
    action->retain();
    inner_ = action;
    return true;
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void ActionEase::stop() {
    // The inner action is stopped only while the wrapper has a target, and that test has to come
    // before the base class stop().
    if (target_) inner_->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) { inner_->update(ease(t)); }

EaseElasticIn* EaseElasticIn::clone() const { return create(inner_->clone(), param_); }
EaseElasticOut* EaseElasticOut::clone() const { return create(inner_->clone(), param_); }
EaseElasticInOut* EaseElasticInOut::clone() const { return create(inner_->clone(), param_); }
EaseIn* EaseIn::clone() const { return create(inner_->clone(), param_); }
EaseOut* EaseOut::clone() const { return create(inner_->clone(), param_); }
EaseInOut* EaseInOut::clone() const { return create(inner_->clone(), param_); }

} // namespace eng
