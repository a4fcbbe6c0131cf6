/*
 * Animates position, scale, rotation and skew. Each action records the node's state in
 * startWithTarget() and computes every frame from that record and the progress, so errors do not
 * build up from frame to frame. Moves and jumps also compare the node with the position they last
 * wrote and absorb the difference, which lets several of them run together. Scale, rotation and
 * skew write values based on their own start alone, so of two such actions on one property the
 * later write wins.
 */
#include "engine/actions/ActionTransform.h"

#include <cmath>

#include "engine/scene/Node.h"

namespace eng {

namespace {
template <class T> T* autoreleased(T* a) {
    a->autorelease();
    return a;
}
} // namespace

// ---- MoveBy / MoveTo ----

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    auto* a = new MoveBy();
    a->initWithDuration(duration);
    a->delta_ = delta;
    return autoreleased(a);
}

MoveBy* MoveBy::clone() const { return create(duration_, delta_); }

MoveBy* MoveBy::reverse() const { return create(duration_, -delta_); }

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Both start equal, so the first update sees a difference only if something else has moved the
    // node since.
    start_ = previous_ = target->getPosition();
}

void MoveBy::update(float t) {
    if (!target_) return;
    // Take over what other actions moved since the last frame.
    start_ += target_->getPosition() - previous_;
    // Suppose a move by 100 from x = 0 wrote 25 at t = 0.25 and another action then pushed the
    // node to 30. start_ becomes 5, and t = 0.5 gives 55.
    Vec2 p = start_ + delta_ * t;
    target_->setPosition(p);
    previous_ = p;
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* a = new MoveTo();
    a->initWithDuration(duration);
    a->end_ = position;
    return autoreleased(a);
}

// Copies the destination and not delta_, which depends on where the node stood at the start.
MoveTo* MoveTo::clone() const { return create(duration_, end_); }

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    // The distance is fixed here, once. Motion added by others during the run shifts the end point
    // by the same amount.
    delta_ = end_ - target->getPosition();
}

// ---- JumpBy / JumpTo ----

JumpBy* JumpBy::create(float duration, const Vec2& delta, float height, int jumps) {
    auto* a = new JumpBy();
    a->initWithDuration(duration);
    a->delta_ = delta;
    a->height_ = height;
    a->jumps_ = jumps;
    return autoreleased(a);
}

JumpBy* JumpBy::clone() const { return create(duration_, delta_, height_, jumps_); }

// The height keeps its sign, so the way back hops in the same direction as the way out.
JumpBy* JumpBy::reverse() const { return create(duration_, -delta_, height_, jumps_); }

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = previous_ = target->getPosition();
}

void JumpBy::update(float t) {
    if (!target_) return;
    // Each hop is the parabola 4h·f·(1-f) over its share f of the time.
    float f = std::fmod(t * static_cast<float>(jumps_), 1.0f);
    // fmod keeps the sign of its input, so progress below 0 from an easing would otherwise give a
    // negative share and a dip below the path.
    if (f < 0) f += 1.0f;
    // With 2 jumps, height 50 and delta_.y 20, t = 0.25 gives f = 0.5 and y = 50 + 5. At t = 1 a
    // whole number of hops is complete, f is 0 and the node lands on delta_ exactly.
    float y = height_ * 4 * f * (1 - f) + delta_.y * t;
    float x = delta_.x * t;
    start_ += target_->getPosition() - previous_;
    Vec2 p = start_ + Vec2(x, y);
    target_->setPosition(p);
    previous_ = p;
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps) {
    auto* a = new JumpTo();
    a->initWithDuration(duration);
    a->end_ = position;
    a->height_ = height;
    a->jumps_ = jumps;
    return autoreleased(a);
}

JumpTo* JumpTo::clone() const { return create(duration_, end_, height_, jumps_); }

void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    // Measured after the base class has recorded the start, from the same position.
    delta_ = end_ - target->getPosition();
}

// ---- ScaleTo / ScaleBy ----

ScaleTo* ScaleTo::create(float duration, float scale) { return create(duration, scale, scale); }

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    auto* a = new ScaleTo();
    a->initWithDuration(duration);
    a->endX_ = scaleX;
    a->endY_ = scaleY;
    return autoreleased(a);
}

ScaleTo* ScaleTo::clone() const { return create(duration_, endX_, endY_); }

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
    // The change is taken from the scale at the start, so the same action covers a different
    // distance on each node but ends at the same scale.
    deltaX_ = endX_ - startX_;
    deltaY_ = endY_ - startY_;
}

void ScaleTo::update(float t) {
    if (!target_) return;
    target_->setScaleX(startX_ + deltaX_ * t);
    target_->setScaleY(startY_ + deltaY_ * t);
}

ScaleBy* ScaleBy::create(float duration, float factor) { return create(duration, factor, factor); }

ScaleBy* ScaleBy::create(float duration, float factorX, float factorY) {
    auto* a = new ScaleBy();
    a->initWithDuration(duration);
    a->endX_ = factorX; // the factors, until the action starts
    a->endY_ = factorY;
    return autoreleased(a);
}

ScaleBy* ScaleBy::clone() const { return create(duration_, endX_, endY_); }

ScaleBy* ScaleBy::reverse() const {
    // A zero factor has no inverse; the reverse then keeps the scale.
    return create(duration_, endX_ != 0 ? 1 / endX_ : 1, endY_ != 0 ? 1 / endY_ : 1);
}

void ScaleBy::startWithTarget(Node* target) {
    // Calls the ActionInterval version directly, because ScaleTo's would treat the factors as
    // final scales.
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
    // Start scale 2 with factor 3 gives a change of 4 and ends at 6. endX_ and endY_ are left
    // untouched, as clone() and reverse() still read them as factors.
    deltaX_ = startX_ * endX_ - startX_;
    deltaY_ = startY_ * endY_ - startY_;
}

// ---- RotateTo / RotateBy ----

RotateTo* RotateTo::create(float duration, float degrees) {
    auto* a = new RotateTo();
    a->initWithDuration(duration);
    a->end_ = degrees;
    return autoreleased(a);
}

RotateTo* RotateTo::clone() const { return create(duration_, end_); }

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Shortest signed turn in (-180, 180]; a half turn goes clockwise.
    float diff = std::fmod(end_ - target->getRotation(), 360.0f);
    if (diff > 180) diff -= 360;
    if (diff <= -180) diff += 360;
    diff_ = diff;
}

void RotateTo::update(float t) {
    // Counted back from the end (an equivalent start angle) so the last frame lands exactly on
    // the requested angle.
    if (target_) target_->setRotation(end_ - diff_ * (1 - t));
}

RotateBy* RotateBy::create(float duration, float degrees) {
    auto* a = new RotateBy();
    a->initWithDuration(duration);
    // Not reduced to a single turn: 720 spins the node twice.
    a->delta_ = degrees;
    return autoreleased(a);
}

RotateBy* RotateBy::clone() const { return create(duration_, delta_); }

RotateBy* RotateBy::reverse() const { return create(duration_, -delta_); }

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Read at the start, so each run of the same action continues from the angle the node has by
    // then.
    start_ = target->getRotation();
}

void RotateBy::update(float t) {
    if (target_) target_->setRotation(start_ + delta_ * t);
}

// ---- SkewTo / SkewBy ----

SkewTo* SkewTo::create(float duration, float skewX, float skewY) {
    auto* a = new SkewTo();
    a->initWithDuration(duration);
    a->endX_ = skewX;
    a->endY_ = skewY;
    return autoreleased(a);
}

SkewTo* SkewTo::clone() const { return create(duration_, endX_, endY_); }

void SkewTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getSkewX();
    startY_ = target->getSkewY();
    // The plain difference, with no search for a shorter way as in RotateTo.
    deltaX_ = endX_ - startX_;
    deltaY_ = endY_ - startY_;
}

void SkewTo::update(float t) {
    if (!target_) return;
    target_->setSkewX(startX_ + deltaX_ * t);
    target_->setSkewY(startY_ + deltaY_ * t);
}

SkewBy* SkewBy::create(float duration, float deltaX, float deltaY) {
    auto* a = new SkewBy();
    a->initWithDuration(duration);
    a->endX_ = deltaX; // the deltas, until the action starts
    a->endY_ = deltaY;
    return autoreleased(a);
}

SkewBy* SkewBy::clone() const { return create(duration_, endX_, endY_); }

// Valid before and after a start, because endX_ and endY_ hold the requested deltas throughout.
SkewBy* SkewBy::reverse() const { return create(duration_, -endX_, -endY_); }

void SkewBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getSkewX();
    startY_ = target->getSkewY();
    // Here the stored values already are the change, so nothing is subtracted; a node skewed by 10
    // with a delta of 5 ends at 15.
    deltaX_ = endX_;
    deltaY_ = endY_;
}

} // namespace eng
