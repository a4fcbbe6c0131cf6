#pragma once
// A transform constraint of a skeleton instance: moves its bones' rotation, position, scale and
// shear toward (absolute) or by (relative) those of the target bone.
#include <vector>

namespace skel {

class Bone;
class Skeleton;
class TransformConstraintData;

class TransformConstraint {
public:
    TransformConstraint(const TransformConstraintData& data, Skeleton& skeleton);

    const TransformConstraintData& getData() const { return data_; }
    const std::vector<Bone*>& getBones() const { return bones_; }
    Bone* getTarget() const { return target_; }
    void setToSetupPose();
    void update();

    float mixRotate = 1, mixX = 1, mixY = 1, mixScaleX = 1, mixScaleY = 1, mixShearY = 1;
    bool active = true;

private:
    void applyAbsoluteWorld();
    void applyRelativeWorld();
    void applyAbsoluteLocal();
    void applyRelativeLocal();

    const TransformConstraintData& data_;
    std::vector<Bone*> bones_;
    Bone* target_;
};

} // namespace skel
