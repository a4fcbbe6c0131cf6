/*
 * Lays a chain of bones along the path shown by the target slot and turns them to follow it.
 * update() fetches the path's world vertices, measures the path, turns the spacing settings into
 * distances, samples a point at each distance and blends the bones toward those points. The steps
 * share member buffers that are refilled on each run, so world_ has to be filled before
 * computePoints() or pointOnCurve() is called.
 */
#include "skeleton/core/PathConstraint.h"

#include <algorithm>
#include <cmath>

#include "skeleton/core/Bone.h"
#include "skeleton/core/PathAttachment.h"
#include "skeleton/core/PathConstraintData.h"
#include "skeleton/core/Skeleton.h"
#include "skeleton/core/SlotData.h"

namespace skel {

namespace {
constexpr float kPi = static_cast<float>(M_PI);
constexpr float kDegRad = static_cast<float>(M_PI / 180.0);
constexpr float kEpsilon = 1e-5f;
constexpr int kSamples = 16; // straight pieces per curve when measuring arc length

// Brings an angle into -pi … pi so that a blended turn takes the short way: 350 degrees becomes
// -10. After fmod the value lies within one full turn of zero, so a single correction is enough.
float wrapPi(float r) {
    r = std::fmod(r, 2 * kPi);
    if (r > kPi) r -= 2 * kPi;
    else if (r < -kPi) r += 2 * kPi;
    return r;
}
} // namespace

PathConstraint::PathConstraint(const PathConstraintData& data, Skeleton& skeleton) : data_(data) {
    // The setup data is addressed by index, which picks this skeleton's own bones and slot.
    for (const BoneData* bd : data.bones) bones_.push_back(skeleton.getBones()[bd->getIndex()].get());
    target_ = skeleton.getSlots()[data.target->getIndex()].get();
    setToSetupPose();
}

void PathConstraint::setToSetupPose() {
    position = data_.position;
    spacing = data_.spacing;
    mixRotate = data_.mixRotate;
    mixX = data_.mixX;
    mixY = data_.mixY;
}

// The curve's point (x, y) and tangent angle at parameter t.
void PathConstraint::pointOnCurve(size_t curve, float t, float* out) const {
    size_t k = world_.size() / 6; // points
    // Indices count vertices, three per point, and the modulo joins the last curve of a closed
    // path to the first point. With three points, curve 2 uses vertices 7, 8, 0 and 1.
    size_t p0 = curve * 3 + 1, c1 = p0 + 1, c2 = (curve + 1) % k * 3, p1 = c2 + 1;
    const float* w = world_.data();
    float x0 = w[p0 * 2], y0 = w[p0 * 2 + 1], x1 = w[c1 * 2], y1 = w[c1 * 2 + 1];
    float x2 = w[c2 * 2], y2 = w[c2 * 2 + 1], x3 = w[p1 * 2], y3 = w[p1 * 2 + 1];
    float u = 1 - t;
    out[0] = u * u * u * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x3;
    out[1] = u * u * u * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3;
    float dx = 3 * u * u * (x1 - x0) + 6 * u * t * (x2 - x1) + 3 * t * t * (x3 - x2);
    float dy = 3 * u * u * (y1 - y0) + 6 * u * t * (y2 - y1) + 3 * t * t * (y3 - y2);
    if (std::fabs(dx) < kEpsilon && std::fabs(dy) < kEpsilon) {
        // A handle on its point: the chord gives the direction.
        dx = x3 - x0;
        dy = y3 - y0;
    }
    // When the end points coincide as well, atan2(0, 0) yields 0, so the angle stays defined.
    out[2] = std::atan2(dy, dx);
}

// Measures the path into curveLengths_ and pathLength_, then finds the requested points. With a
// `count` of 0 it only measures, and `distances` is not read.
void PathConstraint::computePoints(const PathAttachment& path, const float* distances, size_t count) {
    size_t k = world_.size() / 6;
    size_t curves = path.closed ? k : k - 1;
    points_.assign(count * 3, 0.0f);
    // Curve lengths (and, for constant speed, the arc length at each sample).
    curveLengths_.assign(curves, 0.0f);
    // Each curve gets 17 entries, the first being 0, so that a piece's length is the difference of
    // two neighbours.
    samples_.assign(path.constantSpeed ? curves * (kSamples + 1) : 0, 0.0f);
    float total = 0;
    bool exported = !path.constantSpeed && path.lengths.size() >= curves;
    for (size_t c = 0; c < curves; ++c) {
        float len = 0;
        if (exported) {
            // Exported lengths are cumulative: 100 and 250 mean that the second curve is 150 long.
            len = path.lengths[c] - (c > 0 ? path.lengths[c - 1] : 0);
        } else {
            float prev[3], cur[3];
            pointOnCurve(c, 0, prev);
            if (path.constantSpeed) samples_[c * (kSamples + 1)] = 0;
            for (int s = 1; s <= kSamples; ++s) {
                pointOnCurve(c, static_cast<float>(s) / kSamples, cur);
                len += std::hypot(cur[0] - prev[0], cur[1] - prev[1]);
                if (path.constantSpeed) samples_[c * (kSamples + 1) + s] = len;
                prev[0] = cur[0];
                prev[1] = cur[1];
            }
        }
        curveLengths_[c] = std::max(len, 0.0f);
        total += curveLengths_[c];
    }
    pathLength_ = total;
    for (size_t i = 0; i < count; ++i) {
        float d = distances[i];
        float* out = &points_[i * 3];
        if (path.closed) {
            if (total <= 0) { pointOnCurve(0, 0, out); continue; }
            // fmod keeps the sign, so negative distances need one more lap: -30 on a path of 200
            // becomes 170.
            d = std::fmod(d, total);
            if (d < 0) d += total;
        } else if (d < 0 || d > total) {
            // Beyond an end of an open path: straight on along the end's direction.
            bool before = d < 0;
            pointOnCurve(before ? 0 : curves - 1, before ? 0.0f : 1.0f, out);
            // Negative before the start, which moves the point backwards against the tangent.
            float over = before ? d : d - total;
            out[0] += std::cos(out[2]) * over;
            out[1] += std::sin(out[2]) * over;
            continue;
        }
        // Finds the curve holding the distance and leaves in `d` the part inside it. The last
        // curve takes whatever remains, so rounding cannot lead past the end.
        size_t c = 0;
        while (c + 1 < curves && d > curveLengths_[c]) d -= curveLengths_[c++];
        float len = curveLengths_[c];
        float t = 0;
        if (len > kEpsilon) {
            if (path.constantSpeed) {
                const float* s = &samples_[c * (kSamples + 1)];
                int j = 1;
                while (j < kSamples && s[j] < d) ++j;
                float span = s[j] - s[j - 1];
                // Interpolates between the two samples around `d`. With samples 20 and 30 at j - 1
                // = 2 and j = 3, a distance of 25 gives f = 0.5 and t = 2.5 / 16.
                float f = span > kEpsilon ? (d - s[j - 1]) / span : 0;
                t = (static_cast<float>(j - 1) + std::clamp(f, 0.0f, 1.0f)) / kSamples;
            } else {
                t = std::clamp(d / len, 0.0f, 1.0f);
            }
        }
        pointOnCurve(c, t, out);
    }
}

void PathConstraint::update() {
    const Attachment* att = target_->getAttachment();
    if (!att || att->getType() != AttachmentType::Path) return;
    if (mixRotate == 0 && mixX == 0 && mixY == 0) return;
    const auto& path = *static_cast<const PathAttachment*>(att);
    // Two points take 12 floats: three vertices each, x and y per vertex.
    if (path.getWorldVerticesLength() < 12) return; // fewer than two points
    world_.resize(static_cast<size_t>(path.getWorldVerticesLength()));
    path.computeWorldVertices(*target_, world_.data());
    if (!path.closed && world_.size() / 6 < 2) return;

    size_t n = bones_.size();
    spaces_.assign(n + 1, 0.0f);
    lengths_.assign(n, 0.0f);
    SpacingMode mode = data_.spacingMode;
    float boneSum = 0;
    for (size_t i = 0; i < n; ++i) {
        const Bone& b = *bones_[i];
        float setup = b.getData().length;
        // (a, c) is the bone's x axis in the world, so its length is the scale that turns the
        // setup length into the current one.
        lengths_[i] = setup * std::sqrt(b.a * b.a + b.c * b.c);
        boneSum += lengths_[i];
    }
    for (size_t i = 0; i < n; ++i) {
        float setup = bones_[i]->getData().length;
        switch (mode) {
        case SpacingMode::Length:
            // The gap grows with the bone: setup length 50, spacing 10 and world length 100 give
            // 120. A bone without length would divide by zero and takes the bare spacing.
            spaces_[i + 1] = setup < kEpsilon ? spacing : (setup + spacing) * lengths_[i] / setup;
            break;
        case SpacingMode::Proportional:
            // A share of the spacing by bone length; it is multiplied by the path's length below.
            spaces_[i + 1] = boneSum > kEpsilon ? spacing * lengths_[i] / boneSum : 0;
            break;
        case SpacingMode::Fixed:
        case SpacingMode::Percent:
            spaces_[i + 1] = spacing;
            break;
        }
    }
    // Distances along the path: one per bone and one for the last bone's end.
    pathLength_ = 0;
    // The total is needed before percentages can become distances, hence a separate measuring
    // call.
    computePoints(path, spaces_.data(), 0); // measures the path
    float total = pathLength_;
    bool percentSpacing = mode == SpacingMode::Percent || mode == SpacingMode::Proportional;
    float start = data_.positionMode == PositionMode::Percent ? position * total : position;
    distances_.assign(n + 1, 0.0f);
    float d = start;
    for (size_t i = 0; i <= n; ++i) {
        // spaces_[0] is 0, so the first bone sits exactly at `start`. With percentages, a spacing
        // of 0.1 on a path of 400 advances 40.
        d += percentSpacing ? spaces_[i] * total : spaces_[i];
        distances_[i] = d;
    }
    computePoints(path, distances_.data(), n + 1);

    float offset = data_.offsetRotation * kDegRad;
    RotateMode rotateMode = data_.rotateMode;
    for (size_t i = 0; i < n; ++i) {
        Bone& bone = *bones_[i];
        const float* p = &points_[i * 3];
        // Valid for the last bone too, because n + 1 points were computed.
        const float* next = &points_[(i + 1) * 3];
        bone.worldX += (p[0] - bone.worldX) * mixX;
        bone.worldY += (p[1] - bone.worldY) * mixY;
        if (mixRotate != 0) {
            float dx = next[0] - p[0], dy = next[1] - p[1];
            if (rotateMode == RotateMode::ChainScale && lengths_[i] > kEpsilon) {
                // Stretches the bone toward the gap it has to span: length 50, gap 75 and mix 0.5
                // give a factor of 1.25.
                float s = (std::sqrt(dx * dx + dy * dy) / lengths_[i] - 1) * mixRotate + 1;
                bone.a *= s;
                bone.c *= s;
            }
            float angle = rotateMode == RotateMode::Tangent ? p[2] : std::atan2(dy, dx);
            // A negative determinant means a mirrored bone, for which the offset turns the other
            // way.
            if (bone.a * bone.d - bone.b * bone.c < 0) angle -= offset;
            else angle += offset;
            // Only the difference from the bone's current direction is blended, so a mix of 0.5
            // turns it halfway.
            float r = wrapPi(angle - std::atan2(bone.c, bone.a)) * mixRotate;
            bone.rotateWorld(r / kDegRad);
        }
        bone.updateAppliedTransform();
    }
}

} // namespace skel
