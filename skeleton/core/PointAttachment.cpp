/*
 * Maps a point and an angle from a bone's space to world space through the bone's present world
 * matrix, so the bone has to be updated first.
 */
#include "skeleton/core/PointAttachment.h"

#include <cmath>

#include "skeleton/core/Bone.h"

namespace skel {

void PointAttachment::computeWorldPosition(const Bone& bone, float& outX, float& outY) const {
    bone.localToWorld(x, y, outX, outY);
}

float PointAttachment::computeWorldRotation(const Bone& bone) const {
    float r = rotation * static_cast<float>(M_PI / 180.0);
    float cs = std::cos(r), sn = std::sin(r);
    // With a, b, c, d = 0, -1, 1, 0 and rotation 0 the direction is (0, 1), so 90 degrees.
    float wx = cs * bone.a + sn * bone.b, wy = cs * bone.c + sn * bone.d;
    return std::atan2(wy, wx) * static_cast<float>(180.0 / M_PI);
}

} // namespace skel
