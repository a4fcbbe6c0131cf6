#pragma once
// One bone of a skeleton instance: its local pose (animated) and its world transform.
#include <string>
#include <vector>

#include "skeleton/core/BoneData.h"

namespace skel {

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
    // The same from the given local values, which become the applied pose.
    void updateWorldTransformWith(float x, float y, float rotation, float scaleX, float scaleY, float shearX,
                                  float shearY);
    // Recomputes the applied pose from the world transform (after a constraint changed it).
    void updateAppliedTransform();
    // The part of the parent's (or the skeleton's) transform this bone's local pose is multiplied
    // by: world = q * local. Its translation comes from the parent in full.
    void inheritedMatrix(float& qa, float& qb, float& qc, float& qd) const;
    // Turns the world transform by `degrees` about the bone's origin.
    void rotateWorld(float degrees);

    float getWorldX() const { return worldX; }
    float getWorldY() const { return worldY; }
    // Degrees of the bone's x axis in world space.
    float getWorldRotationX() const;
    float getWorldScaleX() const;
    float getWorldScaleY() const;
    void localToWorld(float localX, float localY, float& outX, float& outY) const;
    void worldToLocal(float worldX_, float worldY_, float& outX, float& outY) const;

    const std::vector<Bone*>& getChildren() const { return children_; }
    void addChild(Bone* child) { children_.push_back(child); }

    // Local pose.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    TransformMode inherit = TransformMode::Normal;
    // The local pose the world transform was last computed from (constraints change it).
    float ax = 0, ay = 0, arotation = 0, ascaleX = 1, ascaleY = 1, ashearX = 0, ashearY = 0;
    // Update-order bookkeeping of the skeleton; inactive bones (skin-required, skin without them)
    // are not updated.
    bool sorted = false, active = true;
    // World transform: world = [a b; c d] * local + (worldX, worldY).
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;

private:
    const BoneData& data_;
    Skeleton& skeleton_;
    Bone* parent_;
    std::vector<Bone*> children_;
};

} // namespace skel
