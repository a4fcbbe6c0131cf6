#pragma once
// Keyed changes of one property over time. Curve timelines interpolate their values between keys
// (linear, stepped or cubic Bézier in time/value space); the others switch at keys.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "skeleton/core/Arena.h"
#include "skeleton/core/Bone.h"
#include "skeleton/core/BoneData.h"
#include "skeleton/core/EventData.h"

namespace skel {

class Skeleton;

// How a timeline's value meets the pose already there.
enum class MixBlend {
    Setup,   // from the setup pose
    First,   // from the current pose; before the first key it returns to the setup pose
    Replace, // from the current pose; before the first key nothing changes
};
// In: the animation is mixing in (or fully applied); Out: it is mixing out.
enum class MixDirection { In, Out };

enum class TimelineProperty : uint32_t {
    Rotate, TranslateX, TranslateY, ScaleX, ScaleY, ShearX, ShearY, Rgb, Alpha, Attachment, DrawOrder, Event, Rgb2,
    Deform, Sequence, Inherit, IkConstraint, TransformConstraint, PathPosition, PathSpacing, PathMix, PhysicsInertia,
    PhysicsStrength, PhysicsDamping, PhysicsMass, PhysicsWind, PhysicsGravity, PhysicsMix, PhysicsReset
};

constexpr uint64_t propertyKey(TimelineProperty p, int index) {
    return (static_cast<uint64_t>(p) << 32) | static_cast<uint32_t>(index);
}

// Curve timelines mix their values; the others switch at keys (attachments, draw order, sequence
// frames, bone inheritance) or fire at them (events, physics resets).
enum class TimelineType : unsigned char { Curve, Attachment, DrawOrder, Event, Sequence, Inherit, PhysicsReset };

class Timeline {
public:
    virtual ~Timeline() = default;
    TimelineType getType() const { return type_; }
    // `events` collects fired events (null: events are not wanted).
    virtual void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
                       MixBlend blend, MixDirection direction) const = 0;
    virtual float getDuration() const = 0;
    // The skeleton properties this timeline sets.
    std::span<const uint64_t> getPropertyKeys() const { return {keys_.keys, keys_.count}; }

protected:
    explicit Timeline(TimelineType type) : type_(type) {}
    // A timeline sets at most three properties (a colour with its dark colour: three).
    struct PropertyKeys {
        uint64_t keys[3] = {};
        uint8_t count = 0;
        void push_back(uint64_t key) { keys[count < 3 ? count++ : 2] = key; }
    } keys_;

private:
    TimelineType type_;
};

class CurveTimeline : public Timeline {
public:
    enum CurveType : uint8_t { Linear, Stepped, Bezier };

    // The keys' arrays come from `arena` when given (it outlives the timeline), else from the
    // timeline's own.
    CurveTimeline(size_t frameCount, int valueCount, Arena* arena = nullptr);
    size_t getFrameCount() const { return times_.size(); }
    int getValueCount() const { return valueCount_; }
    float getDuration() const override { return times_.empty() ? 0 : times_.back(); }

    void setFrame(size_t frame, float time, const float* values);
    float getTime(size_t frame) const { return times_[frame]; }
    float getValue(size_t frame, int value) const { return values_[frame * valueCount_ + value]; }
    void setValue(size_t frame, int value, float v) { values_[frame * valueCount_ + value] = v; }
    // The curve from this key to the next one.
    void setStepped(size_t frame);
    // Control points in absolute time and value units for one value of the key. The times of this
    // key and the next are set first: the curve is kept in the segment's own time units.
    void setBezier(size_t frame, int value, float cx1, float cy1, float cx2, float cy2);
    CurveType getCurveType(size_t frame) const { return curves_[frame]; }

    // All values at `time` (before the first key: the first key's values). Returns the index of
    // the key at or before `time` (0 before the first key).
    size_t evaluate(float time, float* out) const;

protected:
    // evaluate() for a value count known when compiling (N = 0: valueCount_ values).
    template <int N> size_t evaluateValues(float time, float* out) const;
    // Index of the last key at or before `time`, which is not before the first key's.
    size_t keyAt(float time) const;

    // Mixes the values at `time` into `cur` (setup values in `setup`) by alpha and blend, the way
    // every plain value timeline does; before the first key the setup values come back.
    void mixInto(float time, float* const* cur, const float* setup, float alpha, MixBlend blend) const;

protected:
    // The key times; the array goes on with +inf up to a multiple of 4 entries (see keyAt).
    std::span<float> times_;
    std::span<float> values_;
    std::span<CurveType> curves_;
    // 4 per value per frame, allocated on first use: the control times as fractions of the
    // segment (clamped to 0 … 1), then the control values.
    float* bezier_ = nullptr;
    int valueCount_;

private:
    Arena* arena_;
    std::unique_ptr<Arena> ownArena_;
};

class BoneTimeline : public CurveTimeline {
public:
    enum class Kind { Rotate, Translate, TranslateX, TranslateY, Scale, ScaleX, ScaleY, Shear, ShearX, ShearY };
    static int valueCountOf(Kind kind);

    BoneTimeline(Kind kind, int boneIndex, size_t frameCount, Arena* arena = nullptr);
    Kind getKind() const { return kind_; }
    int getBoneIndex() const { return boneIndex_; }
    void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
               MixBlend blend, MixDirection direction) const override;

private:
    template <int N> void applyValues(Bone& bone, float time, float alpha, MixBlend blend) const;

    Kind kind_;
    int boneIndex_;
    // The local pose values this timeline sets and their setup values.
    float Bone::*fields_[2] = {};
    float BoneData::*setupFields_[2] = {};
    bool isScale_ = false, isRotate_ = false;
};

class ColorTimeline : public CurveTimeline {
public:
    // Rgba2 and Rgb2 key the dark colour (r, g, b) after the light one.
    enum class Kind { Rgba, Rgb, Alpha, Rgba2, Rgb2 };
    static int valueCountOf(Kind kind);

    ColorTimeline(Kind kind, int slotIndex, size_t frameCount, Arena* arena = nullptr);
    int getSlotIndex() const { return slotIndex_; }
    void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
               MixBlend blend, MixDirection direction) const override;

private:
    Kind kind_;
    int slotIndex_;
};

class AttachmentTimeline : public Timeline {
public:
    AttachmentTimeline(int slotIndex, size_t frameCount);
    // An empty name hides the slot's attachment.
    void setFrame(size_t frame, float time, std::string attachmentName);
    int getSlotIndex() const { return slotIndex_; }
    float getDuration() const override { return times_.empty() ? 0 : times_.back(); }
    void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
               MixBlend blend, MixDirection direction) const override;

private:
    int slotIndex_;
    std::vector<float> times_;
    std::vector<std::string> names_;
};

class DrawOrderTimeline : public Timeline {
public:
    explicit DrawOrderTimeline(size_t frameCount);
    // `order` lists slot indices in drawing order; empty means the setup order.
    void setFrame(size_t frame, float time, std::vector<int> order);
    float getDuration() const override { return times_.empty() ? 0 : times_.back(); }
    void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
               MixBlend blend, MixDirection direction) const override;

private:
    std::vector<float> times_;
    std::vector<std::vector<int>> orders_;
};

class EventTimeline : public Timeline {
public:
    explicit EventTimeline(size_t frameCount);
    void setFrame(size_t frame, Event event);
    float getDuration() const override { return events_.empty() ? 0 : events_.back().time; }
    // Fires the events keyed in (lastTime, time]; when time < lastTime the animation looped and the
    // events after lastTime fire before those up to time.
    void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
               MixBlend blend, MixDirection direction) const override;

private:
    std::vector<Event> events_;
};

// Switches a bone's inheritance (4.2 exports).
class InheritTimeline : public Timeline {
public:
    InheritTimeline(int boneIndex, size_t frameCount);
    void setFrame(size_t frame, float time, TransformMode mode);
    float getDuration() const override { return times_.empty() ? 0 : times_.back(); }
    void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
               MixBlend blend, MixDirection direction) const override;

private:
    int boneIndex_;
    std::vector<float> times_;
    std::vector<TransformMode> modes_;
};

// Index of the last key at or before `time` (times sorted, time >= times[0]).
size_t findKey(std::span<const float> times, float time);

} // namespace skel
