/*
 * Blends a target bone's transform into a list of bones, with separate mixes for rotation, x, y,
 * the two scales and y shear. The constructor resolves the bones once, and update picks one of
 * four routines from the data's local and relative flags. The world routines edit the bones'
 * matrices in place, where (a, c) is the x axis and (b, d) the y axis; the local ones compute new
 * local values and pass them on for a rebuild. The target's own transform has to be current before
 * update runs.
 */
#include "skeleton/core/TransformConstraint.h"

#include <cmath>

#include "skeleton/core/Bone.h"
#include "skeleton/core/Skeleton.h"
#include "skeleton/core/TransformConstraintData.h"

namespace skel {

namespace {
constexpr float kPi = static_cast<float>(M_PI);
constexpr float kDegRad = static_cast<float>(M_PI / 180.0);

float wrapPi(float r) {
    if (r > kPi) r -= 2 * kPi;
    else if (r < -kPi) r += 2 * kPi;
    return r;
}

// fmod first removes whole turns and keeps the sign, so one correction is enough for large input
// too. The result is above -180 and at most 180: 540 gives 180, -190 gives 170.
float wrap180(float degrees) {
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180) degrees -= 360;
    else if (degrees <= -180) degrees += 360;
    return degrees;
}
} // namespace

// The pointers and the data reference are borrowed, so the skeleton and the data must outlive the
// constraint. data.target has to be set by now.
TransformConstraint::TransformConstraint(const TransformConstraintData& data, Skeleton& skeleton) : data_(data) {
    for (const BoneData* bd : data.bones) bones_.push_back(skeleton.getBones()[bd->getIndex()].get());
    target_ = skeleton.getBones()[data.target->getIndex()].get();
    setToSetupPose();
}

// The mixes are copies, so changing them on this instance leaves the shared data alone.
void TransformConstraint::setToSetupPose() {
    mixRotate = data_.mixRotate;
    mixX = data_.mixX;
    mixY = data_.mixY;
    mixScaleX = data_.mixScaleX;
    mixScaleY = data_.mixScaleY;
    mixShearY = data_.mixShearY;
}

void TransformConstraint::update() {
    if (mixRotate == 0 && mixX == 0 && mixY == 0 && mixScaleX == 0 && mixScaleY == 0 && mixShearY == 0) return;
    if (data_.local) {
        if (data_.relative) applyRelativeLocal();
        else applyAbsoluteLocal();
    } else {
        if (data_.relative) applyRelativeWorld();
        else applyAbsoluteWorld();
    }
}

void TransformConstraint::applyAbsoluteWorld() {
    const Bone& t = *target_;
    float ta = t.a, tb = t.b, tc = t.c, td = t.d;
    // A mirrored target turns the offsets the other way.
    float sign = ta * td - tb * tc > 0 ? kDegRad : -kDegRad;
    float offRot = data_.offsetRotation * sign, offShear = data_.offsetShearY * sign;
    for (Bone* bone : bones_) {
        if (mixRotate != 0) {
            // Wrapping before mixing takes the short way: a target at 170 degrees and a bone at
            // -170 differ by 340, which wraps to -20, so a mix of 0.5 turns the bone by -10.
            float r = wrapPi(std::atan2(tc, ta) - std::atan2(bone->c, bone->a) + offRot) * mixRotate;
            bone->rotateWorld(r / kDegRad);
        }
        if (mixX != 0 || mixY != 0) {
            float tx, ty;
            t.localToWorld(data_.offsetX, data_.offsetY, tx, ty);
            bone->worldX += (tx - bone->worldX) * mixX;
            bone->worldY += (ty - bone->worldY) * mixY;
        }
        if (mixScaleX != 0) {
            float s = std::sqrt(bone->a * bone->a + bone->c * bone->c);
            // An axis of length zero has no direction to stretch, and the division below would
            // fail.
            if (s != 0) {
                // s turns from a length into a factor: bone length 2, target length 3, no offset
                // and mix 0.5 give 2.5 / 2 = 1.25.
                s = (s + (std::sqrt(ta * ta + tc * tc) - s + data_.offsetScaleX) * mixScaleX) / s;
                bone->a *= s;
                bone->c *= s;
            }
        }
        if (mixScaleY != 0) {
            float s = std::sqrt(bone->b * bone->b + bone->d * bone->d);
            if (s != 0) {
                s = (s + (std::sqrt(tb * tb + td * td) - s + data_.offsetScaleY) * mixScaleY) / s;
                bone->b *= s;
                bone->d *= s;
            }
        }
        if (mixShearY != 0) {
            // The angle between the bone's axes moves toward the target's.
            float by = std::atan2(bone->d, bone->b);
            float r = wrapPi(std::atan2(td, tb) - std::atan2(tc, ta) - (by - std::atan2(bone->c, bone->a)));
            // Only the y axis turns. With the target's axes 90 degrees apart, the bone's 60 and
            // mix 0.5, it moves by 15 degrees; s below keeps its length.
            r = by + (r + offShear) * mixShearY;
            float s = std::sqrt(bone->b * bone->b + bone->d * bone->d);
            bone->b = std::cos(r) * s;
            bone->d = std::sin(r) * s;
        }
        // Comes last, when the matrix and position edited above are final.
        bone->updateAppliedTransform();
    }
}

void TransformConstraint::applyRelativeWorld() {
    const Bone& t = *target_;
    float ta = t.a, tb = t.b, tc = t.c, td = t.d;
    float sign = ta * td - tb * tc > 0 ? kDegRad : -kDegRad;
    float offRot = data_.offsetRotation * sign, offShear = data_.offsetShearY * sign;
    for (Bone* bone : bones_) {
        // The bone's own angle is not subtracted here: the target's angle itself, scaled by the
        // mix, is added.
        if (mixRotate != 0) bone->rotateWorld(wrapPi(std::atan2(tc, ta) + offRot) * mixRotate / kDegRad);
        if (mixX != 0 || mixY != 0) {
            float tx, ty;
            t.localToWorld(data_.offsetX, data_.offsetY, tx, ty);
            bone->worldX += tx * mixX;
            bone->worldY += ty * mixY;
        }
        if (mixScaleX != 0) {
            // A target axis of length 1 changes nothing. Length 1.5 with mix 0.5 and no offset
            // gives a factor of 1.25. Nothing is divided by the bone's length, so a zero axis
            // needs no check.
            float s = (std::sqrt(ta * ta + tc * tc) - 1 + data_.offsetScaleX) * mixScaleX + 1;
            bone->a *= s;
            bone->c *= s;
        }
        if (mixScaleY != 0) {
            float s = (std::sqrt(tb * tb + td * td) - 1 + data_.offsetScaleY) * mixScaleY + 1;
            bone->b *= s;
            bone->d *= s;
        }
        if (mixShearY != 0) {
            float r = wrapPi(std::atan2(td, tb) - std::atan2(tc, ta));
            float by = std::atan2(bone->d, bone->b);
            // Perpendicular target axes count as no shear, hence the quarter turn taken off: axes
            // 100 degrees apart with mix 0.5 add 5 degrees.
            r = by + (r - kPi / 2 + offShear) * mixShearY;
            float s = std::sqrt(bone->b * bone->b + bone->d * bone->d);
            bone->b = std::cos(r) * s;
            bone->d = std::sin(r) * s;
        }
        bone->updateAppliedTransform();
    }
}

void TransformConstraint::applyAbsoluteLocal() {
    const Bone& t = *target_;
    for (Bone* bone : bones_) {
        float rotation = bone->arotation;
        if (mixRotate != 0) rotation += wrap180(t.arotation - rotation + data_.offsetRotation) * mixRotate;
        // A mix of 0 makes the added term vanish, so position and scale need no test of their own.
        float x = bone->ax + (t.ax - bone->ax + data_.offsetX) * mixX;
        float y = bone->ay + (t.ay - bone->ay + data_.offsetY) * mixY;
        float scaleX = bone->ascaleX + (t.ascaleX - bone->ascaleX + data_.offsetScaleX) * mixScaleX;
        float scaleY = bone->ascaleY + (t.ascaleY - bone->ascaleY + data_.offsetScaleY) * mixScaleY;
        float shearY = bone->ashearY;
        if (mixShearY != 0) shearY += wrap180(t.ashearY - shearY + data_.offsetShearY) * mixShearY;
        bone->updateWorldTransformWith(x, y, rotation, scaleX, scaleY, bone->ashearX, shearY);
    }
}

void TransformConstraint::applyRelativeLocal() {
    const Bone& t = *target_;
    for (Bone* bone : bones_) {
        // Not wrapped, unlike the absolute case: a target rotation of 270 with mix 0.5 adds 135
        // degrees.
        float rotation = bone->arotation + (t.arotation + data_.offsetRotation) * mixRotate;
        float x = bone->ax + (t.ax + data_.offsetX) * mixX;
        float y = bone->ay + (t.ay + data_.offsetY) * mixY;
        // Scale multiplies while the other channels add, so the target's scale is measured from 1.
        float scaleX = bone->ascaleX * ((t.ascaleX - 1 + data_.offsetScaleX) * mixScaleX + 1);
        float scaleY = bone->ascaleY * ((t.ascaleY - 1 + data_.offsetScaleY) * mixScaleY + 1);
        float shearY = bone->ashearY + (t.ashearY + data_.offsetShearY) * mixShearY;
        bone->updateWorldTransformWith(x, y, rotation, scaleX, scaleY, bone->ashearX, shearY);
    }
}

} // namespace skel
