/*
 * Interpolates a node's opacity or colour, or toggles its visibility, from the progress the base
 * class hands to update(t). Starting an action captures what the node holds at that moment, so
 * startWithTarget() has to run before update(), with a target that is not null. Fades and tints
 * compute each update from that captured value, not from the last frame's, so rounding does not
 * build up. Once stop() has cleared the target, further updates change nothing.
 */
#include "engine/actions/ActionColor.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"

namespace eng {

namespace {
template <class T> T* autoreleased(T* a) {
    a->autorelease();
    return a;
}

// Clamping comes before the narrowing cast, which would otherwise wrap: 270 would come out as 14
// instead of 255.
uint8_t channel(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f))); }

// From 200 with a delta of -150, a quarter of the way gives 162.5, which rounds to 163.
uint8_t lerpChannel(uint8_t from, float delta, float t) { return channel(static_cast<float>(from) + delta * t); }
} // namespace

// ---- fades ----

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    auto* a = new FadeTo();
    a->initWithDuration(duration);
    a->to_ = opacity;
    return autoreleased(a);
}

FadeTo* FadeTo::clone() const { return create(duration_, to_); }

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getOpacity();
}

void FadeTo::update(float t) {
    if (target_) target_->setOpacity(lerpChannel(from_, static_cast<float>(to_) - from_, t));
}

FadeIn* FadeIn::create(float duration) {
    auto* a = new FadeIn();
    a->initWithDuration(duration);
    a->to_ = 255;
    return autoreleased(a);
}

FadeIn* FadeIn::clone() const { return create(duration_); }

// Goes to opacity 0, not back to the opacity the node had when the fade in began.
FadeTo* FadeIn::reverse() const { return FadeOut::create(duration_); }

FadeOut* FadeOut::create(float duration) {
    auto* a = new FadeOut();
    a->initWithDuration(duration);
    a->to_ = 0;
    return autoreleased(a);
}

FadeOut* FadeOut::clone() const { return create(duration_); }

FadeTo* FadeOut::reverse() const { return FadeIn::create(duration_); }

// ---- tints ----

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    return create(duration, Color3B{red, green, blue});
}

TintTo* TintTo::create(float duration, const Color3B& color) {
    auto* a = new TintTo();
    a->initWithDuration(duration);
    a->to_ = color;
    return autoreleased(a);
}

TintTo* TintTo::clone() const { return create(duration_, to_); }

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getColor();
}

void TintTo::update(float t) {
    if (!target_) return;
    auto d = [](uint8_t a, uint8_t b) { return static_cast<float>(b) - static_cast<float>(a); };
    target_->setColor(Color3B{lerpChannel(from_.r, d(from_.r, to_.r), t), lerpChannel(from_.g, d(from_.g, to_.g), t),
                              lerpChannel(from_.b, d(from_.b, to_.b), t)});
}

TintBy* TintBy::create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue) {
    auto* a = new TintBy();
    a->initWithDuration(duration);
    a->dr_ = deltaRed;
    a->dg_ = deltaGreen;
    a->db_ = deltaBlue;
    return autoreleased(a);
}

TintBy* TintBy::clone() const { return create(duration_, dr_, dg_, db_); }

TintBy* TintBy::reverse() const {
    return create(duration_, static_cast<int16_t>(-dr_), static_cast<int16_t>(-dg_), static_cast<int16_t>(-db_));
}

void TintBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getColor();
}

void TintBy::update(float t) {
    if (!target_) return;
    // A sum outside the range stops at its edge: 250 with a delta of 20 ends at 255.
    target_->setColor(Color3B{lerpChannel(from_.r, dr_, t), lerpChannel(from_.g, dg_, t), lerpChannel(from_.b, db_, t)});
}

// ---- Blink ----

Blink* Blink::create(float duration, int times) {
    auto* a = new Blink();
    a->initWithDuration(duration);
    // With 0 the phase would stay at 0 and the node would be hidden for the whole run.
    a->times_ = std::max(1, times);
    return autoreleased(a);
}

Blink* Blink::clone() const { return create(duration_, times_); }

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    originalVisible_ = target->isVisible();
}

void Blink::stop() {
    // Has to come before the base stop(), which clears target_. The update at t = 1 leaves the
    // node hidden, so this line decides what it shows afterwards.
    if (target_) target_->setVisible(originalVisible_);
    ActionInterval::stop();
}

void Blink::update(float t) {
    if (!target_) return;
    // With 3 blinks, t = 0.4 gives a phase of 1.2, so f is 0.2 and the node is hidden; t = 0.25
    // gives 0.75 and it shows.
    float phase = t * static_cast<float>(times_);
    float f = phase - std::floor(phase);
    target_->setVisible(f >= 0.5f);
}

} // namespace eng
