/*
 * Moves a node along a cardinal spline. update() turns progress into a segment and a local
 * position, evaluates the cubic there, lets the virtual pathPosition() place the point, and adds
 * the motion that others gave the node. The absolute and the relative variants share this path and
 * differ in pathPosition() and in how they reverse. startWithTarget() has to run first, as it sets
 * the reference positions.
 */
#include "engine/actions/ActionSpline.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"

namespace eng {

namespace {
template <class T> T* autoreleased(T* a) {
    a->autorelease();
    return a;
}

constexpr float kCatmullRomTension = 0.5f;

// For offsets (0,0), (10,0), (10,5) the result is (0,0), (0,-5), (-10,-5): it begins where the
// forward path ended and leads back to its first point.
std::vector<Vec2> reversedOffsets(const std::vector<Vec2>& offsets) {
    // Offsets from the forward path's end back to each earlier point.
    std::vector<Vec2> out;
    if (offsets.empty()) return out;
    const Vec2 end = offsets.back();
    for (auto it = offsets.rbegin(); it != offsets.rend(); ++it) out.push_back(*it - end);
    return out;
}
} // namespace

Vec2 cardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t) {
    // Cubic Hermite segment with tangents s·(p2 - p0) and s·(p3 - p1).
    const float s = (1 - tension) / 2;
    const float t2 = t * t, t3 = t2 * t;
    const float h00 = 2 * t3 - 3 * t2 + 1;
    const float h10 = t3 - 2 * t2 + t;
    const float h01 = -2 * t3 + 3 * t2;
    const float h11 = t3 - t2;
    return p1 * h00 + (p2 - p0) * (s * h10) + p2 * h01 + (p3 - p1) * (s * h11);
}

// ---- CardinalSplineTo ----

CardinalSplineTo* CardinalSplineTo::create(float duration, const std::vector<Vec2>& points, float tension) {
    auto* a = new CardinalSplineTo();
    a->initWithPath(duration, points, tension);
    return autoreleased(a);
}

bool CardinalSplineTo::initWithPath(float duration, const std::vector<Vec2>& points, float tension) {
    initWithDuration(duration);
    points_ = points;
    tension_ = tension;
    return true;
}

CardinalSplineTo* CardinalSplineTo::clone() const { return create(duration_, points_, tension_); }

CardinalSplineTo* CardinalSplineTo::reverse() const {
    return create(duration_, std::vector<Vec2>(points_.rbegin(), points_.rend()), tension_);
}

void CardinalSplineTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = previous_ = target->getPosition();
    // Reset on each start, so a repeated run does not inherit the shift collected by the previous
    // one.
    accumulated_ = Vec2::zero();
}

// Needs at least one point; update() checks that before calling.
Vec2 CardinalSplineTo::splineAt(float t) const {
    const size_t n = points_.size();
    if (n == 1) return points_[0];
    // Lands exactly on the last point and also holds there when an easing overshoots 1. Progress
    // below 0 is not held: it continues the first segment backwards.
    if (t >= 1) return points_.back();
    const float segments = static_cast<float>(n - 1);
    const float pos = t * segments;
    // With 5 points and t = 0.6, pos is 2.4: segment 2 at local position 0.4, between points 2 and
    // 3.
    const size_t i = static_cast<size_t>(std::clamp(std::floor(pos), 0.0f, segments - 1));
    const float local = pos - static_cast<float>(i);
    auto at = [&](size_t k) { return points_[std::min(k, n - 1)]; };
    // The path has no neighbour beyond its ends, so the first or last point stands in for it.
    const Vec2 p0 = points_[i == 0 ? 0 : i - 1];
    return cardinalSplineAt(p0, at(i), at(i + 1), at(i + 2), tension_, local);
}

void CardinalSplineTo::update(float t) {
    if (!target_ || points_.empty()) return;
    // Whatever moved the node since the last frame shows up as a difference from previous_. It is
    // summed separately because the path itself is fixed: a node left at x = 10 and found at 13
    // stays shifted by 3.
    accumulated_ += target_->getPosition() - previous_;
    Vec2 p = pathPosition(splineAt(t)) + accumulated_;
    target_->setPosition(p);
    previous_ = p;
}

// ---- CardinalSplineBy ----

CardinalSplineBy* CardinalSplineBy::create(float duration, const std::vector<Vec2>& offsets, float tension) {
    auto* a = new CardinalSplineBy();
    a->initWithPath(duration, offsets, tension);
    return autoreleased(a);
}

CardinalSplineBy* CardinalSplineBy::clone() const { return create(duration_, points_, tension_); }

CardinalSplineBy* CardinalSplineBy::reverse() const { return create(duration_, reversedOffsets(points_), tension_); }

// ---- Catmull-Rom ----

CatmullRomTo* CatmullRomTo::create(float duration, const std::vector<Vec2>& points) {
    auto* a = new CatmullRomTo();
    a->initWithPath(duration, points, kCatmullRomTension);
    return autoreleased(a);
}

CatmullRomTo* CatmullRomTo::clone() const { return create(duration_, points_); }

CatmullRomTo* CatmullRomTo::reverse() const {
    return create(duration_, std::vector<Vec2>(points_.rbegin(), points_.rend()));
}

CatmullRomBy* CatmullRomBy::create(float duration, const std::vector<Vec2>& offsets) {
    auto* a = new CatmullRomBy();
    a->initWithPath(duration, offsets, kCatmullRomTension);
    return autoreleased(a);
}

CatmullRomBy* CatmullRomBy::clone() const { return create(duration_, points_); }

CatmullRomBy* CatmullRomBy::reverse() const { return create(duration_, reversedOffsets(points_)); }

} // namespace eng
