#pragma once
// Setup of an inverse-kinematics constraint: one or two bones turned so the chain's tip reaches a
// target bone.
#include <vector>

#include "skeleton/core/ConstraintData.h"

namespace skel {

class BoneData;

class IkConstraintData : public ConstraintData {
public:
    using ConstraintData::ConstraintData;

    std::vector<BoneData*> bones; // parent first; one or two
    BoneData* target = nullptr;
    float mix = 1;
    float softness = 0;    // two bones: how far before full reach the bend starts to slow
    int bendDirection = 1; // 1 or -1
    bool compress = false, stretch = false, uniform = false;
};

} // namespace skel
