#pragma once
// Timelines of one attachment in one slot: deform (free-form vertex positions) and sequence
// (flip-book frame). They play only while the slot shows that attachment (or one sharing its
// timelines).
#include <vector>

#include "skeleton/core/Sequence.h"
#include "skeleton/core/Timeline.h"

namespace skel {

class Attachment;
class VertexAttachment;

// Each key holds the whole vertex set: positions for unweighted attachments, offsets from the
// setup positions (per bone influence) for weighted ones. The single curve value is the key's
// index, so curves ease between whole keys.
class DeformTimeline : public CurveTimeline {
public:
    DeformTimeline(int slotIndex, const VertexAttachment* attachment, size_t frameCount, Arena* arena = nullptr);
    void setVertices(size_t frame, std::vector<float> vertices);
    int getSlotIndex() const { return slotIndex_; }
    const VertexAttachment* getAttachment() const { return attachment_; }
    void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
               MixBlend blend, MixDirection direction) const override;

private:
    int slotIndex_;
    const VertexAttachment* attachment_;
    std::vector<std::vector<float>> vertices_;
};

class SequenceTimeline : public Timeline {
public:
    SequenceTimeline(int slotIndex, const Attachment* attachment, size_t frameCount);
    // `delay`: seconds per frame for the playing modes.
    void setFrame(size_t frame, float time, SequenceMode mode, int index, float delay);
    float getDuration() const override { return frames_.empty() ? 0 : frames_.back().time; }
    void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
               MixBlend blend, MixDirection direction) const override;

private:
    struct Key {
        float time = 0;
        SequenceMode mode = SequenceMode::Hold;
        int index = 0;
        float delay = 0;
    };
    int slotIndex_;
    const Attachment* attachment_;
    std::vector<float> times_;
    std::vector<Key> frames_;
};

} // namespace skel
