#pragma once
// Timelines of constraint settings: IK mix, softness and switches; transform and path mixes;
// path position and spacing; physics settings and resets.
#include <vector>

#include "skeleton/core/Timeline.h"

namespace skel {

// Values: mix, softness. Bend direction, compress and stretch switch at keys.
class IkConstraintTimeline : public CurveTimeline {
public:
    IkConstraintTimeline(int constraintIndex, size_t frameCount, Arena* arena = nullptr);
    void setSwitches(size_t frame, int bendDirection, bool compress, bool stretch);
    void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
               MixBlend blend, MixDirection direction) const override;

private:
    struct Switches {
        int bendDirection = 1;
        bool compress = false, stretch = false;
    };
    int index_;
    std::vector<Switches> switches_;
};

// Values: mixRotate, mixX, mixY, mixScaleX, mixScaleY, mixShearY.
class TransformConstraintTimeline : public CurveTimeline {
public:
    TransformConstraintTimeline(int constraintIndex, size_t frameCount, Arena* arena = nullptr);
    void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
               MixBlend blend, MixDirection direction) const override;

private:
    int index_;
};

class PathConstraintTimeline : public CurveTimeline {
public:
    // Position and Spacing: one value; Mix: mixRotate, mixX, mixY.
    enum class Kind { Position, Spacing, Mix };
    PathConstraintTimeline(Kind kind, int constraintIndex, size_t frameCount, Arena* arena = nullptr);
    void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
               MixBlend blend, MixDirection direction) const override;

private:
    Kind kind_;
    int index_;
};

// One physics setting of one constraint, or (index -1) of every constraint that follows the
// skeleton-wide setting.
class PhysicsConstraintTimeline : public CurveTimeline {
public:
    enum class Kind { Inertia, Strength, Damping, Mass, Wind, Gravity, Mix };
    PhysicsConstraintTimeline(Kind kind, int constraintIndex, size_t frameCount, Arena* arena = nullptr);
    void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
               MixBlend blend, MixDirection direction) const override;

private:
    Kind kind_;
    int index_;
};

// Resets one physics constraint (or, index -1, all) when a key is passed.
class PhysicsResetTimeline : public Timeline {
public:
    PhysicsResetTimeline(int constraintIndex, size_t frameCount);
    void setFrame(size_t frame, float time) { times_[frame] = time; }
    float getDuration() const override { return times_.empty() ? 0 : times_.back(); }
    void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
               MixBlend blend, MixDirection direction) const override;

private:
    int index_;
    std::vector<float> times_;
};

} // namespace skel
