/*
 * Applies keyed constraint settings to a skeleton's live constraints, leaving inactive ones
 * untouched. The curve timelines pair pointers to live fields with the matching setup values and
 * pass both to mixInto, which works on them in place. IK switches cannot be blended, so they are
 * stepped separately. Physics resets carry no values and depend on the span between lastTime and
 * time. A physics timeline with a negative index visits every physics constraint instead of one.
 */
#include "skeleton/core/ConstraintTimelines.h"

#include <limits>

#include "skeleton/core/Skeleton.h"
#include "skeleton/core/SkeletonData.h"

namespace skel {

// ---- IK ----

IkConstraintTimeline::IkConstraintTimeline(int constraintIndex, size_t frameCount, Arena* arena)
    : CurveTimeline(frameCount, 2, arena), index_(constraintIndex), switches_(frameCount) {
    keys_.push_back(propertyKey(TimelineProperty::IkConstraint, constraintIndex));
}

// The frame must be below the frameCount given to the constructor, which sized the array; there is
// no bounds check.
void IkConstraintTimeline::setSwitches(size_t frame, int bendDirection, bool compress, bool stretch) {
    switches_[frame] = {bendDirection, compress, stretch};
}

void IkConstraintTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha,
                                 MixBlend blend, MixDirection direction) const {
    IkConstraint& c = *skeleton.getIkConstraints()[index_];
    if (!c.active) return;
    const IkConstraintData& d = c.getData();
    // These two arrays and the values in each key share one order, mix then softness; changing it
    // in one place would blend a setting towards another's value.
    float* cur[2] = {&c.mix, &c.softness};
    float setup[2] = {d.mix, d.softness};
    mixInto(time, cur, setup, alpha, blend);
    auto setupSwitches = [&] {
        c.bendDirection = d.bendDirection;
        c.compress = d.compress;
        c.stretch = d.stretch;
    };
    // No key is in force yet: Setup and First put the switches back to the setup pose, while other
    // blends keep what earlier timelines left.
    if (times_.empty() || time < times_[0]) {
        if (blend == MixBlend::Setup || blend == MixBlend::First) setupSwitches();
        return;
    }
    // The early return above ensures that a key at or before this time exists. Its switches hold
    // unchanged until the next key.
    const Switches& s = switches_[findKey(times_, time)];
    // While mixing out, keyed switches are not applied. Setup restores the setup values at once,
    // whatever alpha is; other blends leave the current ones.
    if (direction == MixDirection::Out) {
        if (blend == MixBlend::Setup) setupSwitches();
        return;
    }
    c.bendDirection = s.bendDirection;
    c.compress = s.compress;
    c.stretch = s.stretch;
}

// ---- transform ----

TransformConstraintTimeline::TransformConstraintTimeline(int constraintIndex, size_t frameCount, Arena* arena)
    : CurveTimeline(frameCount, 6, arena), index_(constraintIndex) {
    keys_.push_back(propertyKey(TimelineProperty::TransformConstraint, constraintIndex));
}

void TransformConstraintTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*,
                                        float alpha, MixBlend blend, MixDirection) const {
    TransformConstraint& c = *skeleton.getTransformConstraints()[index_];
    if (!c.active) return;
    const TransformConstraintData& d = c.getData();
    // Six pointers for the six values per key declared in the constructor, in the same order as
    // the setup array below.
    float* cur[6] = {&c.mixRotate, &c.mixX, &c.mixY, &c.mixScaleX, &c.mixScaleY, &c.mixShearY};
    float setup[6] = {d.mixRotate, d.mixX, d.mixY, d.mixScaleX, d.mixScaleY, d.mixShearY};
    mixInto(time, cur, setup, alpha, blend);
}

// ---- path ----

PathConstraintTimeline::PathConstraintTimeline(Kind kind, int constraintIndex, size_t frameCount, Arena* arena)
    : CurveTimeline(frameCount, kind == Kind::Mix ? 3 : 1, arena), kind_(kind), index_(constraintIndex) {
    // Each kind gets its own property, so position, spacing and mix timelines of one constraint
    // have different keys.
    TimelineProperty p = kind == Kind::Position  ? TimelineProperty::PathPosition
                         : kind == Kind::Spacing ? TimelineProperty::PathSpacing
                                                 : TimelineProperty::PathMix;
    keys_.push_back(propertyKey(p, constraintIndex));
}

void PathConstraintTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha,
                                   MixBlend blend, MixDirection) const {
    PathConstraint& c = *skeleton.getPathConstraints()[index_];
    if (!c.active) return;
    const PathConstraintData& d = c.getData();
    switch (kind_) {
    case Kind::Position: {
        float* cur[1] = {&c.position};
        // With a single value, the setup field's own address serves as the array, so no copy is
        // needed.
        mixInto(time, cur, &d.position, alpha, blend);
        break;
    }
    case Kind::Spacing: {
        float* cur[1] = {&c.spacing};
        mixInto(time, cur, &d.spacing, alpha, blend);
        break;
    }
    case Kind::Mix: {
        float* cur[3] = {&c.mixRotate, &c.mixX, &c.mixY};
        float setup[3] = {d.mixRotate, d.mixX, d.mixY};
        mixInto(time, cur, setup, alpha, blend);
        break;
    }
    }
}

// ---- physics ----

PhysicsConstraintTimeline::PhysicsConstraintTimeline(Kind kind, int constraintIndex, size_t frameCount, Arena* arena)
    : CurveTimeline(frameCount, 1, arena), kind_(kind), index_(constraintIndex) {
    // The kind is added as an offset to PhysicsInertia, so the physics entries of TimelineProperty
    // must be consecutive and in the order of Kind. Mass, for instance, is offset 3.
    auto p = static_cast<TimelineProperty>(static_cast<uint32_t>(TimelineProperty::PhysicsInertia) +
                                           static_cast<uint32_t>(kind));
    keys_.push_back(propertyKey(p, constraintIndex));
}

void PhysicsConstraintTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*,
                                      float alpha, MixBlend blend, MixDirection) const {
    auto one = [&](PhysicsConstraint& c) {
        if (!c.active) return;
        const PhysicsConstraintData& d = c.getData();
        float* cur = nullptr;
        float setup = 0;
        bool global = false;
        switch (kind_) {
        case Kind::Inertia: cur = &c.inertia; setup = d.inertia; global = d.inertiaGlobal; break;
        case Kind::Strength: cur = &c.strength; setup = d.strength; global = d.strengthGlobal; break;
        case Kind::Damping: cur = &c.damping; setup = d.damping; global = d.dampingGlobal; break;
        case Kind::Mass: cur = &c.massInverse; setup = d.massInverse; global = d.massGlobal; break;
        case Kind::Wind: cur = &c.wind; setup = d.wind; global = d.windGlobal; break;
        case Kind::Gravity: cur = &c.gravity; setup = d.gravity; global = d.gravityGlobal; break;
        case Kind::Mix: cur = &c.mix; setup = d.mix; global = d.mixGlobal; break;
        }
        // A timeline for all constraints changes only those whose data marks this setting as
        // global; one that names its constraint ignores the flag.
        if (index_ < 0 && !global) return;
        if (kind_ == Kind::Mass) {
            // Keys are masses; the constraint keeps the inverse.
            float mass = *cur != 0 ? 1 / *cur : 0, setupMass = setup != 0 ? 1 / setup : 0;
            // Mixing happens on masses because it differs from mixing inverses: halfway between
            // masses 2 and 4 is 3, stored as 1/3, whereas averaging 0.5 and 0.25 gives 0.375, a
            // mass of about 2.67. Zero maps to zero both ways, which avoids dividing by it.
            float* p[1] = {&mass};
            mixInto(time, p, &setupMass, alpha, blend);
            *cur = mass != 0 ? 1 / mass : 0;
            return;
        }
        float* p[1] = {cur};
        mixInto(time, p, &setup, alpha, blend);
    };
    const auto& all = skeleton.getPhysicsConstraints();
    if (index_ >= 0) one(*all[index_]);
    else
        for (auto& c : all) one(*c);
}

PhysicsResetTimeline::PhysicsResetTimeline(int constraintIndex, size_t frameCount)
    : Timeline(TimelineType::PhysicsReset), index_(constraintIndex), times_(frameCount, 0.0f) {
    // The cast turns index -1 into the largest uint32_t, so the timeline for all constraints has a
    // key distinct from that of any real index.
    keys_.push_back(propertyKey(TimelineProperty::PhysicsReset, static_cast<uint32_t>(constraintIndex)));
}

void PhysicsResetTimeline::apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>*, float,
                                 MixBlend, MixDirection) const {
    // With equal times no span has been crossed, and without this return the loop test below would
    // take them for a wrap and match every key.
    if (times_.empty() || lastTime == time) return;
    // A key in (lastTime, time], or past lastTime or up to time when the animation looped.
    bool crossed = false;
    for (float t : times_) {
        // Going from 0.9 to 0.1 means a loop, so keys at 0.95 and 0.05 count but one at 0.5 does
        // not. A key exactly at lastTime is excluded in forward play, so consecutive calls do not
        // fire it twice.
        if (lastTime < time ? (t > lastTime && t <= time) : (t > lastTime || t <= time)) {
            crossed = true;
            // One crossed key is enough: several in the same span still cause a single reset.
            break;
        }
    }
    if (!crossed) return;
    const auto& all = skeleton.getPhysicsConstraints();
    if (index_ >= 0) {
        if (all[index_]->active) all[index_]->reset();
    } else {
        for (auto& c : all)
            if (c->active) c->reset();
    }
}

} // namespace skel
