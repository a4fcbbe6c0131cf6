#include "skeleton/core/IkConstraint.h"

#include <algorithm>
#include <cmath>

#include "skeleton/core/Bone.h"
#include "skeleton/core/IkConstraintData.h"
#include "skeleton/core/Skeleton.h"

namespace skel {

namespace {
constexpr float kRadDeg = static_cast<float>(180.0 / M_PI);

float wrap180(float degrees) {
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180) degrees -= 360;
    else if (degrees <= -180) degrees += 360;
    return degrees;
}

// A world point in the space the bone's local pose lives in (its inherited matrix undone),
// relative to the bone's origin.
bool toInheritedSpace(const Bone& bone, float wx, float wy, float& outX, float& outY) {
    float qa, qb, qc, qd;
    bone.inheritedMatrix(qa, qb, qc, qd);
    float det = qa * qd - qb * qc;
    if (det == 0) return false;
    float px = wx - bone.worldX, py = wy - bone.worldY;
    outX = (px * qd - py * qb) / det;
    outY = (py * qa - px * qc) / det;
    return true;
}
} // namespace

IkConstraint::IkConstraint(const IkConstraintData& data, Skeleton& skeleton) : data_(data) {
    for (const BoneData* bd : data.bones) bones_.push_back(skeleton.getBones()[bd->getIndex()].get());
    target_ = skeleton.getBones()[data.target->getIndex()].get();
    setToSetupPose();
}

void IkConstraint::setToSetupPose() {
    mix = data_.mix;
    softness = data_.softness;
    bendDirection = data_.bendDirection;
    compress = data_.compress;
    stretch = data_.stretch;
}

void IkConstraint::update() {
    if (mix == 0) return;
    if (bones_.size() == 1)
        apply(*bones_[0], target_->worldX, target_->worldY, compress, stretch, data_.uniform, mix);
    else if (bones_.size() == 2)
        apply(*bones_[0], *bones_[1], target_->worldX, target_->worldY, bendDirection, stretch, data_.uniform,
              softness, mix);
}

void IkConstraint::apply(Bone& bone, float targetX, float targetY, bool compress, bool stretch, bool uniform,
                         float alpha) {
    float tx, ty;
    if (!toInheritedSpace(bone, targetX, targetY, tx, ty)) return;
    // The bone's x axis sits at rotation + shearX in that space.
    float turn = wrap180(std::atan2(ty, tx) * kRadDeg - bone.ashearX - bone.arotation);
    float sx = bone.ascaleX, sy = bone.ascaleY;
    if (compress || stretch) {
        float length = bone.getData().length * sx;
        float dist = std::sqrt(tx * tx + ty * ty);
        if (length > 1e-4f && ((compress && dist < length) || (stretch && dist > length))) {
            float s = (dist / length - 1) * alpha + 1;
            sx *= s;
            if (uniform) sy *= s;
        }
    }
    bone.updateWorldTransformWith(bone.ax, bone.ay, bone.arotation + turn * alpha, sx, sy, bone.ashearX,
                                  bone.ashearY);
}

void IkConstraint::apply(Bone& parent, Bone& child, float targetX, float targetY, int bendDirection, bool stretch,
                         bool uniform, float softness, float alpha) {
    // Solved in the parent's inherited space with the parent's origin at (0, 0): there the chain
    // turns rigidly with the parent's rotation.
    float tx, ty, jx, jy, ex, ey;
    float childLength = child.getData().length;
    float tipX, tipY;
    child.localToWorld(childLength, 0, tipX, tipY);
    if (!toInheritedSpace(parent, targetX, targetY, tx, ty) || !toInheritedSpace(parent, child.worldX, child.worldY, jx, jy) ||
        !toInheritedSpace(parent, tipX, tipY, ex, ey))
        return;
    float l1 = std::sqrt(jx * jx + jy * jy);
    float l2 = std::sqrt((ex - jx) * (ex - jx) + (ey - jy) * (ey - jy));
    if (l1 < 1e-4f) {
        // No upper arm to bend: only the child can point.
        apply(child, targetX, targetY, false, stretch, uniform, alpha);
        return;
    }
    float reach = l1 + l2;
    float dist = std::sqrt(tx * tx + ty * ty);
    float psx = parent.ascaleX, psy = parent.ascaleY;
    if (softness > 0) {
        // Within `softness` of full reach the chain eases out (quadratically) instead of snapping
        // straight: the target is taken as nearer.
        float over = dist - reach + softness;
        if (over > 0 && dist > 0) {
            float q = std::min(1.0f, over / (softness * 2)) - 1;
            float eased = dist - (over - softness * (1 - q * q));
            tx *= eased / dist;
            ty *= eased / dist;
            dist = eased;
        }
    }
    if (stretch && dist > reach && reach > 1e-4f) {
        // The parent's scale stretches the child too.
        float s = (dist / reach - 1) * alpha + 1;
        psx *= s;
        if (uniform) psy *= s;
        float k = dist / reach;
        l1 *= k;
        l2 *= k;
        reach = dist;
    }
    // Law of cosines for the angle at the joint, then the parent's direction.
    float cosBend = l2 > 1e-4f ? (dist * dist - l1 * l1 - l2 * l2) / (2 * l1 * l2) : 1;
    cosBend = std::clamp(cosBend, -1.0f, 1.0f);
    float bend = std::acos(cosBend) * static_cast<float>(bendDirection >= 0 ? 1 : -1);
    float upper = std::atan2(ty, tx) - std::atan2(l2 * std::sin(bend), l1 + l2 * std::cos(bend));
    float parentTurn = wrap180((upper - std::atan2(jy, jx)) * kRadDeg);

    // The child's full turn is found with the parent fully turned, then both are mixed in.
    float pax = parent.ax, pay = parent.ay, prot = parent.arotation, pshx = parent.ashearX, pshy = parent.ashearY;
    float cax = child.ax, cay = child.ay, crot = child.arotation, csx = child.ascaleX, csy = child.ascaleY,
          cshx = child.ashearX, cshy = child.ashearY;
    parent.updateWorldTransformWith(pax, pay, prot + parentTurn, psx, psy, pshx, pshy);
    child.updateWorldTransformWith(cax, cay, crot, csx, csy, cshx, cshy);
    // Where the tip belongs in world space: along the bent direction from the joint.
    float qa, qb, qc, qd;
    parent.inheritedMatrix(qa, qb, qc, qd);
    float dirX = std::cos(upper + bend) * l2, dirY = std::sin(upper + bend) * l2;
    float wantX = child.worldX + qa * dirX + qb * dirY, wantY = child.worldY + qc * dirX + qd * dirY;
    float cx, cy;
    float childTurn = 0;
    if (toInheritedSpace(child, wantX, wantY, cx, cy))
        childTurn = wrap180(std::atan2(cy, cx) * kRadDeg - cshx - crot);
    if (alpha != 1) {
        parent.updateWorldTransformWith(pax, pay, prot + parentTurn * alpha, psx, psy, pshx, pshy);
    }
    child.updateWorldTransformWith(cax, cay, crot + childTurn * alpha, csx, csy, cshx, cshy);
}

} // namespace skel
