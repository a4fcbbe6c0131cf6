/*
 * Turns an animation's keys into skeleton state at a given time. A timeline is filled first, with
 * setFrame in ascending time and then setBezier where a segment is curved. Its apply then
 * interpolates between neighbouring keys, takes the last key reached or, for events, reports the
 * keys passed since the previous time. Numeric results are mixed into the pose by alpha and blend;
 * before their first key, the blend decides whether the setup pose comes back. Apart from a
 * per-thread memo of curve solves, applying changes only the skeleton and the list of fired
 * events.
 */
#include "skeleton/core/Timeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "skeleton/core/Attachment.h"
#include "skeleton/core/BoneData.h"
#include "skeleton/core/Skeleton.h"
#include "skeleton/core/SlotData.h"

namespace skel {

// Gives the index of the last key at or before `time`. With keys at 0, 1 and 2 and time 1.5, two
// keys count and the index is 1; among keys of equal time the last wins. The result is also 0
// before the first key and for no keys at all, so callers test those cases first. NaN gives the
// last key in both branches.
size_t findKey(std::span<const float> times, float time) {
    size_t n = times.size();
    if (n <= 32) {
        // Few keys (the usual case): count those at or before `time` without branching; the same
        // answer as the binary search below for sorted times.
        size_t count = 0;
        for (size_t k = 0; k < n; ++k) count += !(time < times[k]);
        return count == 0 ? 0 : count - 1;
    }
    auto it = std::upper_bound(times.begin(), times.end(), time);
    return it == times.begin() ? 0 : static_cast<size_t>(it - times.begin()) - 1;
}

namespace {

// The curve parameter at which a cubic Bézier's time reaches `x`, all in segment units (time
// 0 … 1, control times a1 and a2 inside the segment, which keeps the curve a function of time).
[[gnu::noinline]] float solveBezierParameter(float a1, float a2, float x) {
    // Time along the curve at parameter s. The end points are 0 and 1, so the start point's term
    // drops out.
    auto bx = [&](float s) {
        float r = 1 - s;
        return 3 * r * s * (r * a1 + s * a2) + s * s * s;
    };
    // Newton's method, starting from x itself. For a1 = 0.4, a2 = 1 and x = 0.5 the first guess
    // gives time 0.65 with slope 1.2, so s moves to 0.5 - 0.15 / 1.2 = 0.375.
    float s = x;
    bool solved = false;
    for (int i = 0; i < 6; ++i) {
        float f = bx(s) - x;
        if (std::fabs(f) <= 1e-5f) { solved = true; break; }
        float r = 1 - s;
        float dx = 3 * r * r * a1 + 6 * r * s * (a2 - a1) + 3 * s * s * (1 - a2);
        // On a nearly flat stretch the division would throw s far off, so bisection takes over.
        if (dx <= 1e-6f) break;
        s = std::clamp(s - f / dx, 0.0f, 1.0f);
    }
    // Bisection needs only that time rises with s, which control times within 0 … 1 ensure.
    // Halving 24 times narrows s to about 6e-8. It also runs when the sixth Newton step was the
    // last, since that step's result is not tested.
    if (!solved) {
        float lo = 0, hi = 1;
        for (int i = 0; i < 24; ++i) {
            s = (lo + hi) * 0.5f;
            if (bx(s) < x) lo = s; else hi = s;
        }
    }
    return s;
}

// Comparing bits instead of floats keeps +0 and -0 apart and lets a NaN match itself, so a
// remembered answer belongs to exactly the same inputs.
uint32_t bitsOf(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// solveBezierParameter with the last solves of this thread remembered. An animation whose bones
// are keyed at the same times with the same curve (one ease applied to many keys at once) asks for
// the same solve once per bone; a pure function of its inputs' bits, so the answer is the same bits
// whether remembered or not. Two entries per slot, the newer first, so that the two or three
// curves one animation alternates between do not push each other out when they meet in a slot.
// Entries start as zeros, which is itself a true entry: the solve of (0, 0, 0) is +0.
[[gnu::always_inline]] inline float solveBezierParameterRemembered(float a1, float a2, float x) {
    struct Entry {
        uint32_t a1, a2, x;
        float s;
        bool is(uint32_t b1, uint32_t b2, uint32_t bx) const { return a1 == b1 && a2 == b2 && x == bx; }
    };
    // One table per thread, so concurrent applies need no lock.
    static thread_local Entry memo[32][2];
    uint32_t b1 = bitsOf(a1), b2 = bitsOf(a2), bx = bitsOf(x);
    // The shift keeps the top 5 of 32 bits, an index from 0 to 31 that fits the table's 32 slots.
    Entry* slot = memo[(b1 * 0x9E3779B1u ^ b2 * 0x85EBCA77u ^ bx * 0xC2B2AE3Du) >> 27];
    if (slot[0].is(b1, b2, bx)) return slot[0].s;
    if (slot[1].is(b1, b2, bx)) return slot[1].s;
    float s = solveBezierParameter(a1, a2, x);
    // The older entry drops out and the newer one moves back; this must come before the write to
    // slot[0], or both entries would be the same.
    slot[1] = slot[0];
    slot[0] = {b1, b2, bx, s};
    return s;
}

// The curve's value at parameter s, from v0 (s = 0) to v1 (s = 1) with control values cy1, cy2.
float bezierValue(float v0, float cy1, float cy2, float v1, float s) {
    float r = 1 - s;
    return r * r * r * v0 + 3 * r * s * (r * cy1 + s * cy2) + s * s * s * v1;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

float wrap180(float degrees) {
    // fmod leaves anything under a full turn as it is.
    if (!(std::fabs(degrees) < 360.0f)) degrees = std::fmod(degrees, 360.0f);
    // The value is now within one turn either way, so a single correction is enough: 350 becomes
    // -10 and -190 becomes 170. Exactly 180 and -180 stay as they are.
    if (degrees > 180) degrees -= 360;
    else if (degrees < -180) degrees += 360;
    return degrees;
}

// With Setup the current value is ignored, so repeated calls give the same result; otherwise the
// value moves from where it stands. For setup 10, current 30, target 20 and alpha 0.5, Setup gives
// 15 and the other blends give 25.
void mixValue(float& current, float setup, float target, float alpha, MixBlend blend) {
    if (blend == MixBlend::Setup) current = setup + (target - setup) * alpha;
    else current += (target - current) * alpha;
}

} // namespace

// ---- CurveTimeline ----

CurveTimeline::CurveTimeline(size_t frameCount, int valueCount, Arena* arena)
    : Timeline(TimelineType::Curve), valueCount_(valueCount), arena_(arena) {
    // Each key holds valueCount values side by side. The times are rounded up to a multiple of
    // four for keyAt, so 5 keys take room for 8.
    size_t values = frameCount * static_cast<size_t>(valueCount);
    size_t paddedFrames = (frameCount + 3) & ~size_t(3);
    // A caller's arena is borrowed and must outlive the timeline, because the arrays point into
    // it. Otherwise one is made to fit: values * 5 covers one value and four curve numbers for
    // each. Five keys of two values need (8 + 5 + 50) * 4 + 64 = 316 bytes.
    if (!arena_) {
        // Room for the arrays below and the curves, should any key have a Bézier.
        ownArena_ = std::make_unique<Arena>((paddedFrames + frameCount + values * 5) * sizeof(float) + 64);
        arena_ = ownArena_.get();
    }
    float* times = arena_->make<float>(paddedFrames);
    std::fill(times + frameCount, times + paddedFrames, std::numeric_limits<float>::infinity());
    // The span covers only the real keys, so the padding stays out of size() and of the search in
    // findKey.
    times_ = {times, frameCount};
    values_ = {arena_->make<float>(values), values};
    curves_ = {arena_->make<CurveType>(frameCount), frameCount}; // all Linear (0)
}

// Reads valueCount_ floats from `values`. Times must ascend from key to key, since the lookup
// counts the keys already reached.
void CurveTimeline::setFrame(size_t frame, float time, const float* values) {
    times_[frame] = time;
    std::copy(values, values + valueCount_, values_.data() + frame * valueCount_);
}

void CurveTimeline::setStepped(size_t frame) { curves_[frame] = Stepped; }

// Needs the times of this key and the next to be set already, as the control times are stored
// relative to that segment. The curve type belongs to the whole key, so each of its values needs
// its own call.
void CurveTimeline::setBezier(size_t frame, int value, float cx1, float cy1, float cx2, float cy2) {
    // The curve numbers are allocated at the first Bézier key, so timelines with only linear and
    // stepped keys go without them.
    if (!bezier_) bezier_ = arena_->make<float>(times_.size() * valueCount_ * 4);
    curves_[frame] = Bezier;
    if (frame + 1 >= times_.size()) return; // the last key has no segment after it
    float t0 = times_[frame], span = times_[frame + 1] - t0;
    float* b = &bezier_[(frame * valueCount_ + value) * 4];
    // Control times become fractions of the segment: between keys at 1 and 3, a cx1 of 1.5 is
    // stored as 0.25. The clamp keeps the solver's time from running backwards. Control values
    // stay in the units of the keyed values.
    b[0] = std::clamp((cx1 - t0) / span, 0.0f, 1.0f);
    b[1] = std::clamp((cx2 - t0) / span, 0.0f, 1.0f);
    b[2] = cy1;
    b[3] = cy2;
}

[[gnu::always_inline]] inline size_t CurveTimeline::keyAt(float time) const {
    size_t n = times_.size();
    if (n > 32) return findKey(times_, time);
    // Count the keys at or before `time` four at a time, the padding included: +inf is never at
    // or before a finite time, and for +inf or NaN every real key counts too, so the count
    // capped at n is findKey's count.
    const float* t = times_.data();
    // Must round exactly as the constructor does, or the loop would read beyond the allocated
    // times.
    const size_t padded = (n + 3) & ~size_t(3);
    uint32_t count = 0;
    for (size_t k = 0; k < padded; ++k) count += !(time < t[k]);
    count = std::min(count, static_cast<uint32_t>(n));
    return count == 0 ? 0 : count - 1;
}

// Writes valueCount_ floats to `out` and returns the key used; without keys it returns 0 and
// leaves `out` alone. The counts 1 and 2 get loops of a fixed length, and 0 stands for a count
// read at run time.
size_t CurveTimeline::evaluate(float time, float* out) const {
    switch (valueCount_) {
    case 1: return evaluateValues<1>(time, out);
    case 2: return evaluateValues<2>(time, out);
    default: return evaluateValues<0>(time, out);
    }
}

template <int N> size_t CurveTimeline::evaluateValues(float time, float* out) const {
    const int valueCount = N > 0 ? N : valueCount_;
    size_t n = times_.size();
    if (n == 0) return 0;
    // A time before the first key takes key 0, whose values the next test then copies unchanged.
    size_t i = time < times_[0] ? 0 : keyAt(time);
    const float* v0 = &values_[i * valueCount];
    // The key's values hold as they are after the last key, exactly on a key and throughout a
    // stepped segment. This also guards the reads of key i + 1 below.
    if (i + 1 >= n || time <= times_[i] || curves_[i] == Stepped) {
        std::copy(v0, v0 + valueCount, out);
        return i;
    }
    const float* v1 = v0 + valueCount;
    float t0 = times_[i], t1 = times_[i + 1];
    if (curves_[i] == Linear) {
        float p = (time - t0) / (t1 - t0);
        for (int k = 0; k < valueCount; ++k) out[k] = v0[k] + (v1[k] - v0[k]) * p;
        return i;
    }
    float span = t1 - t0;
    // A segment without length cannot be divided by, so it gives the values at its end.
    if (span <= 0) {
        std::copy(v1, v1 + valueCount, out);
        return i;
    }
    float x = (time - t0) / span;
    // Each key has one block of four numbers per value: two control times, then two control
    // values.
    const float* b = &bezier_[i * valueCount * 4];
    float s = 0;
    // b[-4] and b[-3] are the control times of the previous value; the k == 0 test keeps them from
    // being read before the key's first block.
    for (int k = 0; k < valueCount; ++k, b += 4) {
        // Values keyed with the same control times (the usual case) share the solve.
        if (k == 0 || !sameBits(b[0], b[-4]) || !sameBits(b[1], b[-3])) s = solveBezierParameterRemembered(b[0], b[1], x);
        out[k] = bezierValue(v0[k], b[2], b[3], v1[k], s);
    }
    return i;
}

// `cur` and `setup` must follow the order of the keyed values, and the local buffer limits a
// timeline to eight of them.
void CurveTimeline::mixInto(float time, float* const* cur, const float* setup, float alpha, MixBlend blend) const {
    int n = valueCount_;
    // Before the first key, Setup restores the setup value at once, whatever alpha is, and First
    // moves towards it by alpha: from 10 with setup 0 and alpha 0.25 to 7.5. Other blends leave
    // the value alone.
    if (times_.empty() || time < times_[0]) {
        for (int k = 0; k < n; ++k) {
            if (blend == MixBlend::Setup) *cur[k] = setup[k];
            else if (blend == MixBlend::First) *cur[k] += (setup[k] - *cur[k]) * alpha;
        }
        return;
    }
    float v[8];
    evaluate(time, v);
    for (int k = 0; k < n; ++k) mixValue(*cur[k], setup[k], v[k], alpha, blend);
}

// ---- BoneTimeline ----

int BoneTimeline::valueCountOf(Kind kind) {
    switch (kind) {
    case Kind::Translate: case Kind::Scale: case Kind::Shear: return 2;
    default: return 1;
    }
}

BoneTimeline::BoneTimeline(Kind kind, int boneIndex, size_t frameCount, Arena* arena)
    : CurveTimeline(frameCount, valueCountOf(kind), arena), kind_(kind), boneIndex_(boneIndex) {
    int n = 0;
    // Registers the property and ties the next keyed value to its bone field and setup field. The
    // order of calls is therefore the order of values in a key: x before y.
    auto add = [&](TimelineProperty p, float Bone::*field, float BoneData::*setupField) {
        keys_.push_back(propertyKey(p, boneIndex));
        fields_[n] = field;
        setupFields_[n++] = setupField;
    };
    switch (kind) {
    case Kind::Rotate: add(TimelineProperty::Rotate, &Bone::rotation, &BoneData::rotation); break;
    // A combined kind registers one key per axis, the same keys the single-axis kinds use, so
    // Translate and TranslateX share the one for x.
    case Kind::Translate:
        add(TimelineProperty::TranslateX, &Bone::x, &BoneData::x);
        add(TimelineProperty::TranslateY, &Bone::y, &BoneData::y);
        break;
    case Kind::TranslateX: add(TimelineProperty::TranslateX, &Bone::x, &BoneData::x); break;
    case Kind::TranslateY: add(TimelineProperty::TranslateY, &Bone::y, &BoneData::y); break;
    case Kind::Scale:
        add(TimelineProperty::ScaleX, &Bone::scaleX, &BoneData::scaleX);
        add(TimelineProperty::ScaleY, &Bone::scaleY, &BoneData::scaleY);
        break;
    case Kind::ScaleX: add(TimelineProperty::ScaleX, &Bone::scaleX, &BoneData::scaleX); break;
    case Kind::ScaleY: add(TimelineProperty::ScaleY, &Bone::scaleY, &BoneData::scaleY); break;
    case Kind::Shear:
        add(TimelineProperty::ShearX, &Bone::shearX, &BoneData::shearX);
        add(TimelineProperty::ShearY, &Bone::shearY, &BoneData::shearY);
        break;
    case Kind::ShearX: add(TimelineProperty::ShearX, &Bone::shearX, &BoneData::shearX); break;
    case Kind::ShearY: add(TimelineProperty::ShearY, &Bone::shearY, &BoneData::shearY); break;
    }
    isScale_ = kind == Kind::Scale || kind == Kind::ScaleX || kind == Kind::ScaleY;
    isRotate_ = kind == Kind::Rotate;
}

void BoneTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha,
                         MixBlend blend, MixDirection) const {
    Bone& bone = *skeleton.getBones()[boneIndex_];
    // valueCountOf gives only 1 or 2 for bone kinds, so these two cases are complete.
    if (valueCount_ == 1) applyValues<1>(bone, time, alpha, blend);
    else applyValues<2>(bone, time, alpha, blend);
}

template <int N> void BoneTimeline::applyValues(Bone& bone, float time, float alpha, MixBlend blend) const {
    const BoneData& d = bone.getData();
    // The bone's values this timeline sets, with their setup values.
    float* cur[N];
    float setup[N];
    for (int k = 0; k < N; ++k) {
        cur[k] = &(bone.*fields_[k]);
        setup[k] = d.*setupFields_[k];
    }
    if (times_.empty() || time < times_[0]) {
        for (int k = 0; k < N; ++k) {
            if (blend == MixBlend::Setup) *cur[k] = setup[k];
            else if (blend == MixBlend::First) *cur[k] += (setup[k] - *cur[k]) * alpha;
        }
        return;
    }
    float v[N];
    evaluateValues<N>(time, v);
    // A scale key of 1.5 on a setup scale of 2 aims at 3; a position key of 5 on a setup of 10
    // aims at 15.
    for (int k = 0; k < N; ++k) {
        // Keys are relative to the setup pose: scales multiply it, everything else adds to it.
        float target = isScale_ ? setup[k] * v[k] : setup[k] + v[k];
        // From 170 towards -170 the difference of -340 wraps to 20, so alpha 0.5 turns to 180
        // instead of swinging back through 0. Setup does not wrap: it scales the keyed turn
        // itself, so a key of 350 at half alpha adds 175.
        if (isRotate_ && blend != MixBlend::Setup) {
            // Turn the short way round from wherever the bone is now.
            *cur[k] += wrap180(target - *cur[k]) * alpha;
        } else {
            mixValue(*cur[k], setup[k], target, alpha, blend);
        }
    }
}

// ---- ColorTimeline ----

int ColorTimeline::valueCountOf(Kind kind) {
    switch (kind) {
    case Kind::Rgba: return 4;
    case Kind::Rgb: return 3;
    case Kind::Alpha: return 1;
    case Kind::Rgba2: return 7;
    case Kind::Rgb2: return 6;
    }
    return 4;
}

ColorTimeline::ColorTimeline(Kind kind, int slotIndex, size_t frameCount, Arena* arena)
    : CurveTimeline(frameCount, valueCountOf(kind), arena), kind_(kind), slotIndex_(slotIndex) {
    // Colour, alpha and dark colour are separate properties, so an Rgba timeline registers the
    // keys of both Rgb and Alpha.
    if (kind != Kind::Alpha) keys_.push_back(propertyKey(TimelineProperty::Rgb, slotIndex));
    if (kind == Kind::Rgba || kind == Kind::Alpha || kind == Kind::Rgba2)
        keys_.push_back(propertyKey(TimelineProperty::Alpha, slotIndex));
    if (kind == Kind::Rgba2 || kind == Kind::Rgb2) keys_.push_back(propertyKey(TimelineProperty::Rgb2, slotIndex));
}

void ColorTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha,
                          MixBlend blend, MixDirection) const {
    Slot& slot = *skeleton.getSlots()[slotIndex_];
    const Color& setupColor = slot.getData().color;
    float* cur[7];
    float setup[7];
    // The pointers are gathered in the order of a key's values: colour, alpha, dark colour,
    // leaving out what the kind lacks. Dark red is thus value 4 for Rgba2 but value 3 for Rgb2,
    // and n ends equal to valueCount_.
    int n = 0;
    if (kind_ != Kind::Alpha) {
        cur[0] = &slot.color.r; cur[1] = &slot.color.g; cur[2] = &slot.color.b;
        setup[0] = setupColor.r; setup[1] = setupColor.g; setup[2] = setupColor.b;
        n = 3;
    }
    if (kind_ == Kind::Rgba || kind_ == Kind::Alpha || kind_ == Kind::Rgba2) {
        cur[n] = &slot.color.a;
        setup[n] = setupColor.a;
        ++n;
    }
    if (kind_ == Kind::Rgba2 || kind_ == Kind::Rgb2) {
        const Color& dark = slot.getData().darkColor;
        cur[n] = &slot.darkColor.r; cur[n + 1] = &slot.darkColor.g; cur[n + 2] = &slot.darkColor.b;
        setup[n] = dark.r; setup[n + 1] = dark.g; setup[n + 2] = dark.b;
        n += 3;
    }
    if (times_.empty() || time < times_[0]) {
        for (int k = 0; k < n; ++k) {
            if (blend == MixBlend::Setup) *cur[k] = setup[k];
            else if (blend == MixBlend::First) *cur[k] += (setup[k] - *cur[k]) * alpha;
        }
        return;
    }
    float v[7];
    evaluate(time, v);
    // Bézier control values can carry a curve past its keys, so the keyed colour is limited to 0 …
    // 1 before mixing. Unlike bone keys, colour keys replace the setup value instead of building
    // on it.
    for (int k = 0; k < n; ++k) mixValue(*cur[k], setup[k], std::clamp(v[k], 0.0f, 1.0f), alpha, blend);
}

// ---- InheritTimeline ----

InheritTimeline::InheritTimeline(int boneIndex, size_t frameCount)
    : Timeline(TimelineType::Inherit), boneIndex_(boneIndex), times_(frameCount, 0.0f),
      modes_(frameCount, TransformMode::Normal) {
    keys_.push_back(propertyKey(TimelineProperty::Inherit, boneIndex));
}

void InheritTimeline::setFrame(size_t frame, float time, TransformMode mode) {
    times_[frame] = time;
    modes_[frame] = mode;
}

void InheritTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float, MixBlend blend,
                            MixDirection direction) const {
    Bone& bone = *skeleton.getBones()[boneIndex_];
    // A mode cannot be mixed by degrees, so alpha is ignored. While mixing out, the keys are not
    // applied: Setup restores the setup mode and other blends keep the current one.
    if (direction == MixDirection::Out) {
        if (blend == MixBlend::Setup) bone.inherit = bone.getData().transformMode;
        return;
    }
    if (times_.empty() || time < times_[0]) {
        if (blend == MixBlend::Setup || blend == MixBlend::First) bone.inherit = bone.getData().transformMode;
        return;
    }
    bone.inherit = modes_[findKey(times_, time)];
}

// ---- AttachmentTimeline ----

AttachmentTimeline::AttachmentTimeline(int slotIndex, size_t frameCount)
    : Timeline(TimelineType::Attachment), slotIndex_(slotIndex), times_(frameCount, 0.0f), names_(frameCount) {
    keys_.push_back(propertyKey(TimelineProperty::Attachment, slotIndex));
}

void AttachmentTimeline::setFrame(size_t frame, float time, std::string attachmentName) {
    times_[frame] = time;
    names_[frame] = std::move(attachmentName);
}

namespace {
void showAttachment(Skeleton& skeleton, Slot& slot, const std::string& name) {
    // An empty name hides the slot's attachment, which is also what a key never given a name does.
    if (name.empty()) {
        slot.setAttachment(nullptr);
        return;
    }
    // An attachment already shown under its own name stays, which saves the lookup and keeps its
    // deform and sequence frame.
    if (slot.getAttachment() && slot.getAttachment()->getName() == name) return;
    slot.setAttachment(skeleton.getAttachment(slot.getData().getIndex(), name));
}
} // namespace

void AttachmentTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float,
                               MixBlend blend, MixDirection direction) const {
    Slot& slot = *skeleton.getSlots()[slotIndex_];
    if (direction == MixDirection::Out) {
        if (blend == MixBlend::Setup) showAttachment(skeleton, slot, slot.getData().attachmentName);
        return;
    }
    if (times_.empty() || time < times_[0]) {
        // Add-like blends are left out because a name can only be replaced; Setup and First both
        // return to the setup attachment here.
        if (blend == MixBlend::Setup || blend == MixBlend::First)
            showAttachment(skeleton, slot, slot.getData().attachmentName);
        return;
    }
    showAttachment(skeleton, slot, names_[findKey(times_, time)]);
}

// ---- DrawOrderTimeline ----

DrawOrderTimeline::DrawOrderTimeline(size_t frameCount)
    : Timeline(TimelineType::DrawOrder), times_(frameCount, 0.0f), orders_(frameCount) {
    keys_.push_back(propertyKey(TimelineProperty::DrawOrder, 0));
}

void DrawOrderTimeline::setFrame(size_t frame, float time, std::vector<int> order) {
    times_[frame] = time;
    orders_[frame] = std::move(order);
}

// The skeleton's draw order must already hold one entry per slot, since entries are overwritten in
// place and the list is never resized.
void DrawOrderTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float,
                              MixBlend blend, MixDirection direction) const {
    auto& drawOrder = skeleton.getDrawOrder();
    const auto& slots = skeleton.getSlots();
    auto setupOrder = [&] {
        for (size_t i = 0; i < slots.size(); ++i) drawOrder[i] = slots[i].get();
    };
    if (direction == MixDirection::Out) {
        if (blend == MixBlend::Setup) setupOrder();
        return;
    }
    if (times_.empty() || time < times_[0]) {
        if (blend == MixBlend::Setup || blend == MixBlend::First) setupOrder();
        return;
    }
    const std::vector<int>& order = orders_[findKey(times_, time)];
    // An empty order is how a key asks for the setup order; one of the wrong length is treated
    // alike, as it could not fill every position.
    if (order.empty() || order.size() != slots.size()) {
        setupOrder();
        return;
    }
    // Position i receives the slot whose index is order[i]: with slots A, B, C, the order 2, 0, 1
    // draws C, A, B.
    for (size_t i = 0; i < order.size(); ++i) drawOrder[i] = slots[order[i]].get();
}

// ---- EventTimeline ----

EventTimeline::EventTimeline(size_t frameCount) : Timeline(TimelineType::Event), events_(frameCount) {
    keys_.push_back(propertyKey(TimelineProperty::Event, 0));
}

// The key's time travels inside the event, and events must be set in ascending time for the search
// in apply.
void EventTimeline::setFrame(size_t frame, Event event) { events_[frame] = std::move(event); }

void EventTimeline::apply(Skeleton&, float lastTime, float time, std::vector<const Event*>* fired, float,
                          MixBlend, MixDirection) const {
    // The list receives pointers into events_, so they are usable only while this timeline lives
    // and keeps those events.
    if (!fired || events_.empty()) return;
    // Leaving out `after` itself means a key reached by one call does not fire again when the next
    // call starts from that time.
    auto fireRange = [&](float after, float upTo) {
        // Keys with after < t <= upTo, in key order.
        size_t i = 0;
        if (after >= events_[0].time) {
            i = static_cast<size_t>(
                std::upper_bound(events_.begin(), events_.end(), after,
                                 [](float t, const Event& e) { return t < e.time; }) -
                events_.begin());
        }
        for (; i < events_.size() && events_[i].time <= upTo; ++i) fired->push_back(&events_[i]);
    };
    // Time running backwards is taken as a loop: the rest of the keys fire first, then those from
    // the start. With keys at 0, 0.5 and 1, going from 0.9 to 0.1 fires 1 and then 0; starting at
    // -1 lets the key at 0 take part.
    if (lastTime > time) {
        fireRange(lastTime, std::numeric_limits<float>::max());
        fireRange(-1.0f, time);
        return;
    }
    if (lastTime == time) return;
    fireRange(lastTime, time);
}

} // namespace skel
