/*
 * Makes a bone lag and swing behind its own movement through damped springs for position, rotation
 * and stretch. Each update turns the movement since the previous one into spring offsets, advances
 * the springs in fixed time steps and adds the mixed offsets to the bone's world transform. The
 * movement is measured on the transform as it arrives, so that has to be computed afresh, without
 * the earlier offsets, before each update.
 */
#include "skeleton/core/PhysicsConstraint.h"

#include <algorithm>
#include <cmath>

#include "skeleton/core/Bone.h"
#include "skeleton/core/PhysicsConstraintData.h"
#include "skeleton/core/Skeleton.h"

namespace skel {

namespace {
constexpr float kRadDeg = static_cast<float>(180.0 / M_PI);
constexpr int kMaxStepsPerUpdate = 600; // ten seconds at 60 steps a second; older time is dropped
} // namespace

PhysicsConstraint::PhysicsConstraint(const PhysicsConstraintData& data, Skeleton& skeleton)
    : data_(data), skeleton_(skeleton), bone_(skeleton.getBones()[data.bone->getIndex()].get()) {
    setToSetupPose();
}

void PhysicsConstraint::setToSetupPose() {
    inertia = data_.inertia;
    strength = data_.strength;
    damping = data_.damping;
    massInverse = data_.massInverse;
    wind = data_.wind;
    gravity = data_.gravity;
    mix = data_.mix;
}

// Clears the springs at once, while the reference position and time are taken by the next update
// that gets past its early return.
void PhysicsConstraint::reset() {
    reset_ = true;
    xOffset = xVelocity = yOffset = yVelocity = 0;
    rotateOffset = rotateVelocity = scaleOffset = scaleVelocity = 0;
    remaining_ = 0;
}

void PhysicsConstraint::update(Physics physics) {
    float m = mix;
    if (m == 0 || physics == Physics::None) return;
    Bone& bone = *bone_;
    bool translate = data_.x != 0 || data_.y != 0;
    bool turn = data_.rotate != 0 || data_.shearX != 0 || data_.scaleX != 0;
    float length = bone.getData().length;
    // The tip lies `length` along the bone's x axis (a, c).
    float tipX = bone.worldX + bone.a * length, tipY = bone.worldY + bone.c * length;
    float now = skeleton_.time;
    if (physics == Physics::Reset) reset();
    if (reset_) {
        reset_ = false;
        lastTime_ = now;
        lastX_ = bone.worldX;
        lastY_ = bone.worldY;
        lastTipX_ = tipX;
        lastTipY_ = tipY;
    } else if (physics == Physics::Update) {
        // Modes other than an update or a reset skip this branch and pose the bone with the
        // offsets as they stand.
        float elapsed = now - lastTime_;
        lastTime_ = now;
        if (elapsed > 0) {
            // The bone's movement since the last update (no faster than the limit) leaves the
            // springs behind by `inertia`.
            float maxMove = data_.limit * elapsed;
            auto limited = [&](float dx, float dy, float& ox, float& oy) {
                float d = std::sqrt(dx * dx + dy * dy);
                // Shortens the movement but keeps its direction: with a limit of 5000 and 0.1
                // seconds elapsed, a jump of 1000 counts as 500.
                float k = d > maxMove && d > 0 ? maxMove / d : 1;
                ox = dx * k;
                oy = dy * k;
            };
            float sx = skeleton_.scaleX, sy = skeleton_.scaleY;
            if (translate) {
                float mx, my;
                limited(bone.worldX - lastX_, bone.worldY - lastY_, mx, my);
                // Subtracting holds the bone back: 10 units to the right at an inertia of 0.5
                // leave it 5 to the left.
                xOffset -= mx * inertia;
                yOffset -= my * inertia;
            }
            float axisX = 0, axisY = 0, boneLength = 0;
            if (turn && length > 0) {
                // The tip's movement across the bone turns it, along the bone stretches it.
                float mx, my;
                limited(tipX - lastTipX_, tipY - lastTipY_, mx, my);
                boneLength = std::sqrt(bone.a * bone.a + bone.c * bone.c) * length;
                if (boneLength > 1e-4f) {
                    axisX = bone.a * length / boneLength;
                    axisY = bone.c * length / boneLength;
                    // The axis has unit length, so the cross product gives the sideways part and
                    // the dot product the lengthwise part.
                    float across = axisX * my - axisY * mx, along = axisX * mx + axisY * my;
                    // Sideways movement over bone length approximates the angle in radians: 5 on a
                    // bone of 100 is 0.05, about 2.9 degrees, before inertia.
                    rotateOffset -= across / boneLength * inertia * kRadDeg;
                    scaleOffset -= along / boneLength * inertia;
                }
            }
            // Time short of a full step carries over, which keeps the spring's step size
            // independent of the frame rate.
            remaining_ += elapsed;
            float step = data_.step > 0 ? data_.step : 1.0f / 60;
            // Damping is the share of speed kept per sixtieth of a second.
            float keep = std::pow(std::clamp(damping, 0.0f, 1.0f), 60 * step);
            float windX = wind * sx, gravityY = -gravity * sy;
            int steps = 0;
            // A tolerance keeps frames of exactly one step from losing a step to rounding.
            while (remaining_ >= step * 0.999f) {
                // The tolerance can leave this slightly below zero; the next elapsed time makes up
                // for it.
                remaining_ -= step;
                if (++steps > kMaxStepsPerUpdate) {
                    remaining_ = 0;
                    break;
                }
                if (translate) {
                    // Velocity changes first and the offset then uses the new velocity; swapping
                    // the two would make the springs less stable. Under steady wind the offset
                    // settles where offset times strength equals wind.
                    xVelocity += (windX - xOffset * strength) * massInverse * step;
                    yVelocity += (gravityY - yOffset * strength) * massInverse * step;
                    xVelocity *= keep;
                    yVelocity *= keep;
                    xOffset += xVelocity * step;
                    yOffset += yVelocity * step;
                }
                // boneLength stays 0 when nothing turns or the bone has no length, which also
                // guards the divisions below.
                if (boneLength > 1e-4f) {
                    // Wind and gravity pull the tip: across the bone they turn it, along it they
                    // stretch it.
                    float across = (axisX * gravityY - axisY * windX) / boneLength * kRadDeg;
                    float along = (axisX * windX + axisY * gravityY) / boneLength;
                    rotateVelocity += (across - rotateOffset * strength) * massInverse * step;
                    scaleVelocity += (along - scaleOffset * strength) * massInverse * step;
                    rotateVelocity *= keep;
                    scaleVelocity *= keep;
                    rotateOffset += rotateVelocity * step;
                    scaleOffset += scaleVelocity * step;
                }
            }
        }
        // Recorded before the offsets are applied, otherwise the springs would react to their own
        // output.
        lastX_ = bone.worldX;
        lastY_ = bone.worldY;
        lastTipX_ = tipX;
        lastTipY_ = tipY;
    }
    // Pose: the offsets on top of the bone's own world transform.
    if (translate) {
        bone.worldX += xOffset * m * data_.x;
        bone.worldY += yOffset * m * data_.y;
    }
    if (turn) {
        if (data_.rotate != 0) bone.rotateWorld(rotateOffset * m * data_.rotate);
        if (data_.shearX != 0) {
            // Only the x axis turns.
            float r = rotateOffset * m * data_.shearX / kRadDeg, cs = std::cos(r), sn = std::sin(r);
            // Both results are computed before either is stored, since each needs the old a and c.
            float na = cs * bone.a - sn * bone.c, nc = sn * bone.a + cs * bone.c;
            bone.a = na;
            bone.c = nc;
        }
        if (data_.scaleX != 0) {
            // The offset is a fraction of the length: 0.1 at mix 0.5 and scaleX 1 stretches by
            // 1.05.
            float s = 1 + scaleOffset * m * data_.scaleX;
            bone.a *= s;
            bone.c *= s;
        }
    }
    bone.updateAppliedTransform();
}

} // namespace skel
