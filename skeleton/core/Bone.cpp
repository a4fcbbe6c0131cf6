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

void Bone::setToSetupPose() {
    x = data_.x;
    y = data_.y;
    rotation = data_.rotation;
    scaleX = data_.scaleX;
    scaleY = data_.scaleY;
    shearX = data_.shearX;
    shearY = data_.shearY;
}

void Bone::updateWorldTransform() {
    float la, lb, lc, ld;
    if (shearX == 0 && shearY == 0) {
        // The y axis is the x axis turned a quarter: one sine and cosine do.
        float r = rotation * kDegRad, cs = std::cos(r), sn = std::sin(r);
        la = cs * scaleX;
        lb = -sn * scaleY;
        lc = sn * scaleX;
        ld = cs * scaleY;
    } else {
        float rx = (rotation + shearX) * kDegRad, ry = (rotation + 90 + shearY) * kDegRad;
        la = std::cos(rx) * scaleX;
        lb = std::cos(ry) * scaleY;
        lc = std::sin(rx) * scaleX;
        ld = std::sin(ry) * scaleY;
    }
    float sx = skeleton_.scaleX, sy = skeleton_.scaleY;

    if (!parent_) {
        a = la * sx;
        b = lb * sx;
        c = lc * sy;
        d = ld * sy;
        worldX = x * sx + skeleton_.x;
        worldY = y * sy + skeleton_.y;
        return;
    }

    const Bone& p = *parent_;
    worldX = p.a * x + p.b * y + p.worldX;
    worldY = p.c * x + p.d * y + p.worldY;

    TransformMode mode = data_.transformMode;
    if (mode == TransformMode::Normal) {
        a = p.a * la + p.b * lc;
        b = p.a * lb + p.b * ld;
        c = p.c * la + p.d * lc;
        d = p.c * lb + p.d * ld;
        return;
    }

    // The parent's transform without the skeleton's own scale (which every bone keeps).
    float qa = p.a, qb = p.b, qc = p.c, qd = p.d;
    if (sx != 0) { qa /= sx; qb /= sx; }
    if (sy != 0) { qc /= sy; qd /= sy; }

    // m: the part of the parent's transform this bone inherits.
    float ma = 1, mb = 0, mc = 0, md = 1;
    switch (mode) {
    case TransformMode::OnlyTranslation:
        break;
    case TransformMode::NoRotationOrReflection: {
        // Turn the parent's x axis back onto the world x axis; undo a mirror image.
        float t = std::atan2(qc, qa), cs = std::cos(t), sn = std::sin(t);
        ma = cs * qa + sn * qc;
        mb = cs * qb + sn * qd;
        mc = -sn * qa + cs * qc;
        md = -sn * qb + cs * qd;
        if (ma * md - mb * mc < 0) { mc = -mc; md = -md; }
        break;
    }
    case TransformMode::NoScale:
    case TransformMode::NoScaleOrReflection: {
        float t = std::atan2(qc, qa), cs = std::cos(t), sn = std::sin(t);
        ma = cs; mb = -sn; mc = sn; md = cs;
        if (mode == TransformMode::NoScale && qa * qd - qb * qc < 0) { mb = -mb; md = -md; }
        break;
    }
    case TransformMode::Normal:
        break;
    }
    a = sx * (ma * la + mb * lc);
    b = sx * (ma * lb + mb * ld);
    c = sy * (mc * la + md * lc);
    d = sy * (mc * lb + md * ld);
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
    if (det == 0) { outX = outY = 0; return; }
    float inv = 1 / det, px = wx - worldX, py = wy - worldY;
    outX = (px * d - py * b) * inv;
    outY = (py * a - px * c) * inv;
}

} // namespace skel
