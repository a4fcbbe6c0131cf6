/*
 * Plays keyed vertex sets and flip-book frames onto a slot. Both apply methods first check that
 * the slot's current attachment is the keyed one or shares its timeline attachment, then pick the
 * key for the time and write only to the slot: its deform array or its sequenceIndex. An empty
 * deform array stands for the setup shape.
 */
#include "skeleton/core/AttachmentTimelines.h"

#include <algorithm>
#include <cmath>

#include "skeleton/core/MeshAttachment.h"
#include "skeleton/core/RegionAttachment.h"
#include "skeleton/core/Skeleton.h"

namespace skel {

namespace {
// Only the types listed here derive from VertexAttachment, which the static_cast relies on.
// Regions and points give null.
const VertexAttachment* timelineAttachmentOf(const Attachment* a) {
    if (!a) return nullptr;
    switch (a->getType()) {
    case AttachmentType::Mesh: case AttachmentType::BoundingBox: case AttachmentType::Path:
    case AttachmentType::Clipping:
        return static_cast<const VertexAttachment*>(a)->getTimelineAttachment();
    default: return nullptr;
    }
}

const Sequence* sequenceOf(const Attachment* a) {
    if (!a) return nullptr;
    if (a->getType() == AttachmentType::Region) return static_cast<const RegionAttachment*>(a)->sequence.get();
    if (a->getType() == AttachmentType::Mesh) return static_cast<const MeshAttachment*>(a)->sequence.get();
    return nullptr;
}
} // namespace

// ---- deform ----

DeformTimeline::DeformTimeline(int slotIndex, const VertexAttachment* attachment, size_t frameCount, Arena* arena)
    : CurveTimeline(frameCount, 1, arena), slotIndex_(slotIndex), attachment_(attachment), vertices_(frameCount) {
    // Keyed by the attachment's id, so the attachment must not be null; SequenceTimeline keys by
    // slot index instead.
    keys_.push_back(propertyKey(TimelineProperty::Deform, static_cast<uint32_t>(attachment->getId())));
}

// The frame is not range-checked and must be below frameCount. A set whose size differs from the
// attachment's deform length makes apply leave the slot as it is.
void DeformTimeline::setVertices(size_t frame, std::vector<float> vertices) { vertices_[frame] = std::move(vertices); }

void DeformTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha,
                           MixBlend blend, MixDirection) const {
    Slot& slot = *skeleton.getSlots()[slotIndex_];
    const VertexAttachment* shown = timelineAttachmentOf(slot.getAttachment());
    if (shown != attachment_ || !slot.getBone().active) return;
    auto* va = static_cast<const VertexAttachment*>(slot.getAttachment());
    size_t n = attachment_->getDeformLength();
    // The shown attachment may be another one that shares these timelines, so its vertex layout
    // has to be compared before its own setup vertices are indexed.
    if (va->getDeformLength() != n) return;
    std::vector<float>& deform = slot.deform;
    // With no deform yet there is no current shape to mix from, so mixing starts at the setup
    // shape.
    if (deform.empty()) blend = MixBlend::Setup;
    bool weighted = va->isWeighted();
    const std::vector<float>& setup = va->vertices;

    // Before the first key, Setup (or First at full alpha) drops the deform, First at partial
    // alpha moves it towards setup, and other blends leave it alone.
    if (times_.empty() || time < times_[0]) {
        if (blend == MixBlend::Setup || (blend == MixBlend::First && alpha == 1)) {
            deform.clear();
        } else if (blend == MixBlend::First) {
            deform.resize(n);
            for (size_t i = 0; i < n; ++i) {
                float target = weighted ? 0 : setup[i];
                deform[i] += (target - deform[i]) * alpha;
            }
        }
        return;
    }
    // Which keys and how far between them.
    float at[1];
    size_t k = evaluate(time, at);
    // The curve value is a key index with a fraction: 2.25 with k = 2 gives p = 0.25. The clamp
    // keeps a curve from overshooting either key.
    float p = std::clamp(at[0] - static_cast<float>(k), 0.0f, 1.0f);
    const std::vector<float>& a = vertices_[k];
    const std::vector<float>& b = k + 1 < vertices_.size() ? vertices_[k + 1] : a;
    if (a.size() != n || b.size() != n) return;
    bool wasEmpty = deform.empty();
    deform.resize(n);
    // With a = 10, b = 18 and p = 0.25, v is 12. At alpha 0.5, Setup from a setup value of 4 gives
    // 8, while mixing from a current value of 20 gives 16.
    for (size_t i = 0; i < n; ++i) {
        float v = a[i] + (b[i] - a[i]) * p;
        if (alpha == 1) {
            deform[i] = v;
        } else if (blend == MixBlend::Setup || wasEmpty) {
            float s = weighted ? 0 : setup[i];
            deform[i] = s + (v - s) * alpha;
        } else {
            deform[i] += (v - deform[i]) * alpha;
        }
    }
}

// ---- sequence ----

SequenceTimeline::SequenceTimeline(int slotIndex, const Attachment* attachment, size_t frameCount)
    : Timeline(TimelineType::Sequence), slotIndex_(slotIndex), attachment_(attachment), times_(frameCount, 0.0f),
      frames_(frameCount) {
    keys_.push_back(propertyKey(TimelineProperty::Sequence, static_cast<uint32_t>(slotIndex)));
}

void SequenceTimeline::setFrame(size_t frame, float time, SequenceMode mode, int index, float delay) {
    // The time is stored twice: times_ is what apply searches, and the copy in frames_ serves
    // getDuration and the elapsed time since the key.
    times_[frame] = time;
    frames_[frame] = {time, mode, index, delay};
}

void SequenceTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float, MixBlend blend,
                             MixDirection direction) const {
    Slot& slot = *skeleton.getSlots()[slotIndex_];
    const Attachment* shown = slot.getAttachment();
    if (shown != attachment_) {
        // Regions have no timeline attachment, so a region must be the keyed object itself; a mesh
        // may also match through a shared one.
        const VertexAttachment* ta = timelineAttachmentOf(shown);
        if (!ta || ta != timelineAttachmentOf(attachment_)) return;
    }
    const Sequence* seq = sequenceOf(shown);
    if (!seq) return;
    if (direction == MixDirection::Out) {
        if (blend == MixBlend::Setup) slot.sequenceIndex = -1;
        return;
    }
    if (times_.empty() || time < times_[0]) {
        if (blend == MixBlend::Setup || blend == MixBlend::First) slot.sequenceIndex = -1;
        return;
    }
    const Key& key = frames_[findKey(times_, time)];
    int count = static_cast<int>(seq->regions.size());
    if (count == 0) return;
    int index = key.index;
    if (key.mode != SequenceMode::Hold && key.delay > 0) {
        // The small addition keeps a quotient that rounds to just under a whole number, such as
        // 2.99999, from truncating to the previous frame. The cap keeps the conversion to int in
        // range.
        float frames = (time - key.time) / key.delay + 1e-4f;
        index += static_cast<int>(std::min(frames, 1e6f));
    }
    // Length of one there-and-back run without repeating the ends: 4 frames give 6 steps, 0 1 2 3
    // 2 1, where step 5 folds to 6 - 5 = 1. A single frame gives 0, which must not be used as a
    // divisor.
    int cycle = count * 2 - 2;
    switch (key.mode) {
    case SequenceMode::Hold: break;
    case SequenceMode::Once: index = std::min(count - 1, index); break;
    case SequenceMode::Loop: index %= count; break;
    case SequenceMode::Pingpong:
        index = cycle == 0 ? 0 : index % cycle;
        if (index >= count) index = cycle - index;
        break;
    case SequenceMode::OnceReverse: index = std::max(count - 1 - index, 0); break;
    case SequenceMode::LoopReverse: index = count - 1 - index % count; break;
    case SequenceMode::PingpongReverse:
        // Starts at the far end: with 4 frames, steps 0 to 5 show 3 2 1 0 1 2.
        index = cycle == 0 ? 0 : (index + count - 1) % cycle;
        if (index >= count) index = cycle - index;
        break;
    }
    // Hold takes the key's index unchecked, and % keeps a negative sign, so the result is bounded
    // here.
    slot.sequenceIndex = std::clamp(index, 0, count - 1);
}

} // namespace skel
