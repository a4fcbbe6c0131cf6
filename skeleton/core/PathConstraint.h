#pragma once
// A path constraint of a skeleton instance: places its bones one after another along the path
// attachment its target slot shows, and turns them along the path or toward the next bone.
#include <cstddef>
#include <vector>

namespace skel {

class Bone;
class PathAttachment;
class PathConstraintData;
class Skeleton;
class Slot;

class PathConstraint {
public:
    PathConstraint(const PathConstraintData& data, Skeleton& skeleton);

    const PathConstraintData& getData() const { return data_; }
    const std::vector<Bone*>& getBones() const { return bones_; }
    Slot* getTarget() const { return target_; }
    void setToSetupPose();
    void update();

    float position = 0, spacing = 0, mixRotate = 1, mixX = 1, mixY = 1;
    bool active = true;

private:
    // Fills points_ with x, y and tangent angle (radians) of `count` points at the given distances
    // along the path.
    void computePoints(const PathAttachment& path, const float* distances, size_t count);
    void pointOnCurve(size_t curve, float t, float* out) const;

    const PathConstraintData& data_;
    std::vector<Bone*> bones_;
    Slot* target_;
    std::vector<float> world_, spaces_, lengths_, distances_, points_, curveLengths_, samples_;
    float pathLength_ = 0;
};

} // namespace skel
