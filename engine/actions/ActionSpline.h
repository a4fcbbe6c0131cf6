#pragma once
// Motion along a cardinal spline through control points, each segment taking an equal share of
// the time. Tension 0 gives the classic Catmull-Rom tangents, 1 straight segments. Like MoveBy,
// the motion adds to whatever else moves the node at the same time.
#include <vector>

#include "engine/actions/Action.h"
#include "engine/base/Types.h"

namespace eng {

// The point at `t` (0..1 within the segment from p1 to p2) of the cardinal spline with
// neighbours p0 and p3.
Vec2 cardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t);

// Follows the points (absolute positions in the parent).
class CardinalSplineTo : public ActionInterval {
public:
    static CardinalSplineTo* create(float duration, const std::vector<Vec2>& points, float tension);
    CardinalSplineTo* clone() const override;
    CardinalSplineTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

    const std::vector<Vec2>& getPoints() const { return points_; }
    float getTension() const { return tension_; }

protected:
    bool initWithPath(float duration, const std::vector<Vec2>& points, float tension);
    // Where the path puts the node at t, before other motions are added.
    virtual Vec2 pathPosition(const Vec2& splinePoint) const { return splinePoint; }
    Vec2 splineAt(float t) const;

    std::vector<Vec2> points_;
    float tension_ = 0;
    Vec2 start_;           // node position when the action started
    Vec2 accumulated_;     // motion added by others since then
    Vec2 previous_;
};

// Follows the points taken as offsets from where the node is when the action starts.
class CardinalSplineBy : public CardinalSplineTo {
public:
    static CardinalSplineBy* create(float duration, const std::vector<Vec2>& offsets, float tension);
    CardinalSplineBy* clone() const override;
    // Back along the same path to the starting point.
    CardinalSplineBy* reverse() const override;

protected:
    Vec2 pathPosition(const Vec2& splinePoint) const override { return start_ + splinePoint; }
};

// Cardinal splines with tension 0.5.
class CatmullRomTo : public CardinalSplineTo {
public:
    static CatmullRomTo* create(float duration, const std::vector<Vec2>& points);
    CatmullRomTo* clone() const override;
    CatmullRomTo* reverse() const override;
};

class CatmullRomBy : public CardinalSplineBy {
public:
    static CatmullRomBy* create(float duration, const std::vector<Vec2>& offsets);
    CatmullRomBy* clone() const override;
    CatmullRomBy* reverse() const override;
};

} // namespace eng
