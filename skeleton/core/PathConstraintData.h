#pragma once
// Setup of a path constraint: bones placed one after another along the path attachment of a
// target slot.
#include <vector>

#include "skeleton/core/ConstraintData.h"

namespace skel {

class BoneData;
class SlotData;

enum class PositionMode { Fixed, Percent };
enum class SpacingMode { Length, Fixed, Percent, Proportional };
enum class RotateMode { Tangent, Chain, ChainScale };

class PathConstraintData : public ConstraintData {
public:
    using ConstraintData::ConstraintData;

    std::vector<BoneData*> bones;
    SlotData* target = nullptr;
    PositionMode positionMode = PositionMode::Percent;
    SpacingMode spacingMode = SpacingMode::Length;
    RotateMode rotateMode = RotateMode::Tangent;
    float offsetRotation = 0;
    float position = 0, spacing = 0;
    float mixRotate = 1, mixX = 1, mixY = 1;
};

} // namespace skel
