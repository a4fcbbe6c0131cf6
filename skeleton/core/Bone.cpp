/*
 * Turns a bone's local pose into a world matrix and origin, and back again. Going forward, the
 * local matrix is multiplied by the one from inheritedMatrix, and the values used are kept as the
 * applied pose. Going back, updateAppliedTransform inverts that same product after the world
 * values were changed directly. Both directions read the parent's world transform, so parents have
 * to be updated before their children.
 */
#include "skeleton/core/Bone.h"

#include <cmath>

#include "skeleton/core/BoneData.h"
#include "skeleton/core/Skeleton.h"

namespace skel {

namespace {
constexpr float kDegRad = static_cast<float>(M_PI / 180.0);
constexpr float kRadDeg = static_cast<float>(180.0 / M_PI);
} // namespace

Bone::Bone(const BoneData& data, Skeleton& skeleton, Bone* parent)
    : data_(data), skeleton_(skeleton), parent_(parent) {
    setToSetupPose();
}

// Resets the local pose only; the applied pose and world transform keep their old values until the
// next world update.
void Bone::setToSetupPose() {
    x = data_.x;
    y = data_.y;
    rotation = data_.rotation;
    scaleX = data_.scaleX;
    scaleY = data_.scaleY;
    shearX = data_.shearX;
    shearY = data_.shearY;
    inherit = data_.transformMode;
}

void Bone::updateWorldTransform() { updateWorldTransformWith(x, y, rotation, scaleX, scaleY, shearX, shearY); }

void Bone::inheritedMatrix(float& qa, float& qb, float& qc, float& qd) const {
    float sx = skeleton_.scaleX, sy = skeleton_.scaleY;
    // A root inherits just the skeleton's scale, whatever its inherit mode says.
    if (!parent_) {
        qa = sx; qb = 0; qc = 0; qd = sy;
        return;
    }
    const Bone& p = *parent_;
    if (inherit == TransformMode::Normal) {
        qa = p.a; qb = p.b; qc = p.c; qd = p.d;
        return;
    }
    // The parent's transform without the skeleton's own scale (which every bone keeps).
    float pa = p.a, pb = p.b, pc = p.c, pd = p.d;
    // A zero scale cannot be divided out. Skipping it keeps the numbers finite, and the final
    // multiplication by the same zero clears that row anyway.
    if (sx != 0) { pa /= sx; pb /= sx; }
    if (sy != 0) { pc /= sy; pd /= sy; }
    // m: the part of the parent's transform this bone inherits.
    float ma = 1, mb = 0, mc = 0, md = 1;
    switch (inherit) {
    case TransformMode::OnlyTranslation:
        break;
    case TransformMode::NoRotationOrReflection: {
        // Turn the parent's x axis back onto the world x axis; undo a mirror image.
        float t = std::atan2(pc, pa), cs = std::cos(t), sn = std::sin(t);
        ma = cs * pa + sn * pc;
        mb = cs * pb + sn * pd;
        mc = -sn * pa + cs * pc;
        md = -sn * pb + cs * pd;
        if (ma * md - mb * mc < 0) { mc = -mc; md = -md; }
        break;
    }
    case TransformMode::NoScale:
    case TransformMode::NoScaleOrReflection: {
        float t = std::atan2(pc, pa), cs = std::cos(t), sn = std::sin(t);
        // A pure rotation along the parent's x axis, so scale and shear drop out. NoScale flips
        // the y axis again when the parent is mirrored; NoScaleOrReflection does not.
        ma = cs; mb = -sn; mc = sn; md = cs;
        if (inherit == TransformMode::NoScale && pa * pd - pb * pc < 0) { mb = -mb; md = -md; }
        break;
    }
    case TransformMode::Normal:
        break;
    }
    qa = sx * ma; qb = sx * mb; qc = sy * mc; qd = sy * md;
}

void Bone::updateWorldTransformWith(float x_, float y_, float rotation_, float scaleX_, float scaleY_, float shearX_,
                                    float shearY_) {
    // Recorded first, so that the applied pose matches the world transform even when a caller
    // passes values other than the local pose.
    ax = x_; ay = y_; arotation = rotation_; ascaleX = scaleX_; ascaleY = scaleY_; ashearX = shearX_; ashearY = shearY_;
    float la, lb, lc, ld;
    if (shearX_ == 0 && shearY_ == 0) {
        // The y axis is the x axis turned a quarter: one sine and cosine do.
        float r = rotation_ * kDegRad, cs = std::cos(r), sn = std::sin(r);
        la = cs * scaleX_;
        lb = -sn * scaleY_;
        lc = sn * scaleX_;
        ld = cs * scaleY_;
    } else {
        // With shear each axis has its own angle: rotation 30 and shearY 10 put the x axis at 30
        // degrees and the y axis at 130.
        float rx = (rotation_ + shearX_) * kDegRad, ry = (rotation_ + 90 + shearY_) * kDegRad;
        la = std::cos(rx) * scaleX_;
        lb = std::cos(ry) * scaleY_;
        lc = std::sin(rx) * scaleX_;
        ld = std::sin(ry) * scaleY_;
    }
    if (!parent_) {
        float sx = skeleton_.scaleX, sy = skeleton_.scaleY;
        a = la * sx;
        b = lb * sx;
        c = lc * sy;
        d = ld * sy;
        worldX = x_ * sx + skeleton_.x;
        worldY = y_ * sy + skeleton_.y;
        return;
    }
    const Bone& p = *parent_;
    // The origin goes through the parent's full matrix in every inherit mode. With a parent at
    // (10, 0) turned 90 degrees, a child at x = 5 lands at (10, 5).
    worldX = p.a * x_ + p.b * y_ + p.worldX;
    worldY = p.c * x_ + p.d * y_ + p.worldY;
    float qa, qb, qc, qd;
    inheritedMatrix(qa, qb, qc, qd);
    a = qa * la + qb * lc;
    b = qa * lb + qb * ld;
    c = qc * la + qd * lc;
    d = qc * lb + qd * ld;
}

void Bone::updateAppliedTransform() {
    // Translation: the parent's full transform (or the skeleton's placement) undone.
    if (!parent_) {
        float sx = skeleton_.scaleX, sy = skeleton_.scaleY;
        ax = sx != 0 ? (worldX - skeleton_.x) / sx : 0;
        ay = sy != 0 ? (worldY - skeleton_.y) / sy : 0;
    } else {
        parent_->worldToLocal(worldX, worldY, ax, ay);
    }
    // Local matrix l = q^-1 * world, then split into rotation, scales and a y shear (no x shear).
    float qa, qb, qc, qd;
    inheritedMatrix(qa, qb, qc, qd);
    float det = qa * qd - qb * qc;
    // A singular matrix has no inverse, so rotation, scales and shears keep their earlier applied
    // values; ax and ay are already new.
    if (det == 0) return;
    float inv = 1 / det;
    float la = (qd * a - qb * c) * inv, lb = (qd * b - qb * d) * inv;
    float lc = (qa * c - qc * a) * inv, ld = (qa * d - qc * b) * inv;
    ashearX = 0;
    float sx = std::sqrt(la * la + lc * lc);
    float sy = std::sqrt(lb * lb + ld * ld);
    if (la * ld - lb * lc < 0) sy = -sy; // a mirror image: kept in the y scale
    if (sx > 1e-5f) {
        arotation = std::atan2(lc, la) * kRadDeg;
        // Dividing by the signed sy turns a mirrored y axis back, so the angle agrees with the
        // negative scale.
        float yAngle = std::atan2(ld / sy, lb / sy) * kRadDeg;
        // Wrapped because atan2 angles jump at 180 degrees: with rotation 170 and y angle -90 the
        // difference is -350, which becomes a shear of 10.
        float shear = std::fmod(yAngle - arotation - 90, 360.0f);
        if (shear > 180) shear -= 360;
        else if (shear <= -180) shear += 360;
        ashearY = shear;
    } else {
        // The x axis has collapsed and has no usable direction, so the rotation is taken from the
        // y axis less a quarter turn.
        arotation = sy != 0 ? std::atan2(ld / sy, lb / sy) * kRadDeg - 90 : 0;
        ashearY = 0;
    }
    ascaleX = sx;
    ascaleY = sy;
}

// Changes the matrix only; the origin stays, and the applied pose is stale until
// updateAppliedTransform runs.
void Bone::rotateWorld(float degrees) {
    float r = degrees * kDegRad, cs = std::cos(r), sn = std::sin(r);
    float na = cs * a - sn * c, nb = cs * b - sn * d;
    float nc = sn * a + cs * c, nd = sn * b + cs * d;
    a = na; b = nb; c = nc; d = nd;
}

float Bone::getWorldRotationX() const { return std::atan2(c, a) * kRadDeg; }
float Bone::getWorldScaleX() const { return std::sqrt(a * a + c * c); }
float Bone::getWorldScaleY() const { return std::sqrt(b * b + d * d); }

void Bone::localToWorld(float localX, float localY, float& outX, float& outY) const {
    outX = localX * a + localY * b + worldX;
    outY = localX * c + localY * d + worldY;
}

void Bone::worldToLocal(float wx, float wy, float& outX, float& outY) const {
    float det = a * d - b * c;
    // A flattened bone has no inverse, so every world point maps to (0, 0).
    if (det == 0) { outX = outY = 0; return; }
    float inv = 1 / det, px = wx - worldX, py = wy - worldY;
    outX = (px * d - py * b) * inv;
    outY = (py * a - px * c) * inv;
}

} // namespace skel
