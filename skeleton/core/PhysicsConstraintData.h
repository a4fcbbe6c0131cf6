#pragma once
// Setup of a physics constraint: springs that let a bone's position, rotation, scale and shear
// lag behind its movement and swing back, stepped at a fixed rate.
#include "skeleton/core/ConstraintData.h"

namespace skel {

class BoneData;

class PhysicsConstraintData : public ConstraintData {
public:
    using ConstraintData::ConstraintData;

    BoneData* bone = nullptr;
    // How much of each property the simulation drives (0 leaves it alone).
    float x = 0, y = 0, rotate = 0, scaleX = 0, shearX = 0;
    float limit = 5000;      // fastest bone movement taken into account, units per second
    float step = 1.0f / 60;  // simulation step, seconds
    float inertia = 1, strength = 100, damping = 1, massInverse = 1, wind = 0, gravity = 0, mix = 1;
    // The skeleton-wide physics timelines ("" constraint) change these constraints too.
    bool inertiaGlobal = false, strengthGlobal = false, dampingGlobal = false, massGlobal = false,
         windGlobal = false, gravityGlobal = false, mixGlobal = false;
};

} // namespace skel
