#pragma once
// One bone of a skeleton instance: its local pose (animated) and its world transform.
#include <string>

namespace skel {

class BoneData;
class Skeleton;

class Bone {
public:
    Bone(const BoneData& data, Skeleton& skeleton, Bone* parent);

    const BoneData& getData() const { return data_; }
    Skeleton& getSkeleton() const { return skeleton_; }
    Bone* getParent() const { return parent_; }

    void setToSetupPose();
    // From the local pose and the parent's world transform (the parent must be up to date).
    void updateWorldTransform();

    float getWorldX() const { return worldX; }
    float getWorldY() const { return worldY; }
    // Degrees of the bone's x axis in world space.
    float getWorldRotationX() const;
    float getWorldScaleX() const;
    float getWorldScaleY() const;
    void localToWorld(float localX, float localY, float& outX, float& outY) const;
    void worldToLocal(float worldX_, float worldY_, float& outX, float& outY) const;

    // Local pose.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    // World transform: world = [a b; c d] * local + (worldX, worldY).
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;

private:
    const BoneData& data_;
    Skeleton& skeleton_;
    Bone* parent_;
};

} // namespace skel
