#pragma once
// A physics constraint of a skeleton instance: damped springs that make a bone's position,
// rotation, scale and shear lag behind its movement (and hang in wind and gravity) and swing
// back. The springs advance in fixed steps of the data's step length as the skeleton's clock
// runs, so the same frame times give the same motion.
namespace skel {

class Bone;
class PhysicsConstraintData;
class Skeleton;

// What updateWorldTransform does with physics: nothing, start over from rest, advance by the
// time gone by, or only re-apply the present offsets.
enum class Physics { None, Reset, Update, Pose };

class PhysicsConstraint {
public:
    PhysicsConstraint(const PhysicsConstraintData& data, Skeleton& skeleton);

    const PhysicsConstraintData& getData() const { return data_; }
    Bone* getBone() const { return bone_; }
    void setToSetupPose();
    // Forgets the motion: the next update starts from rest where the bone is.
    void reset();
    void update(Physics physics);

    float inertia = 1, strength = 100, damping = 1, massInverse = 1, wind = 0, gravity = 0, mix = 1;
    bool active = true;

    // The springs' state (offsets from the bone's own pose, and their speeds).
    float xOffset = 0, xVelocity = 0, yOffset = 0, yVelocity = 0;
    float rotateOffset = 0, rotateVelocity = 0, scaleOffset = 0, scaleVelocity = 0;

private:
    const PhysicsConstraintData& data_;
    Skeleton& skeleton_;
    Bone* bone_;
    bool reset_ = true;
    float lastTime_ = 0, remaining_ = 0;
    float lastX_ = 0, lastY_ = 0, lastTipX_ = 0, lastTipY_ = 0;
};

} // namespace skel
