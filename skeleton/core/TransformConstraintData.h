#pragma once
// Setup of a transform constraint: bones take over a target bone's rotation, position, scale and
// shear (plus offsets), each by its own mix, in world or local space, absolutely or relatively.
#include <vector>

#include "skeleton/core/ConstraintData.h"

namespace skel {

class BoneData;

class TransformConstraintData : public ConstraintData {
public:
    using ConstraintData::ConstraintData;

    std::vector<BoneData*> bones;
    BoneData* target = nullptr;
    float mixRotate = 1, mixX = 1, mixY = 1, mixScaleX = 1, mixScaleY = 1, mixShearY = 1;
    float offsetRotation = 0, offsetX = 0, offsetY = 0, offsetScaleX = 0, offsetScaleY = 0, offsetShearY = 0;
    bool relative = false, local = false;
};

} // namespace skel
