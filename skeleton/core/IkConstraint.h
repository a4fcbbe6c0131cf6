#pragma once
// An inverse-kinematics constraint of a skeleton instance: turns one bone, or a parent and child,
// so the chain points at (or reaches) the target bone.
#include <vector>

namespace skel {

class Bone;
class IkConstraintData;
class Skeleton;

class IkConstraint {
public:
    IkConstraint(const IkConstraintData& data, Skeleton& skeleton);

    const IkConstraintData& getData() const { return data_; }
    const std::vector<Bone*>& getBones() const { return bones_; }
    Bone* getTarget() const { return target_; }
    void setToSetupPose();
    void update();

    // Points `bone`'s x axis at (targetX, targetY) in world space; compress and stretch scale it
    // so its length meets the target; alpha mixes the change in.
    static void apply(Bone& bone, float targetX, float targetY, bool compress, bool stretch, bool uniform,
                      float alpha);
    // Turns `parent` and `child` so the child's tip reaches the target; bendDirection picks the
    // side the joint bends to, softness slows the chain as it nears full reach.
    static void apply(Bone& parent, Bone& child, float targetX, float targetY, int bendDirection, bool stretch,
                      bool uniform, float softness, float alpha);

    float mix = 1, softness = 0;
    int bendDirection = 1;
    bool compress = false, stretch = false;
    bool active = true;

private:
    const IkConstraintData& data_;
    std::vector<Bone*> bones_;
    Bone* target_;
};

} // namespace skel
