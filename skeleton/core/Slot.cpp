/*
 * Keeps a slot's deform and sequence frame in step with the attachment it shows, both when that
 * changes and when the setup pose returns.
 */
#include "skeleton/core/Slot.h"

#include "skeleton/core/Bone.h"
#include "skeleton/core/VertexAttachment.h"
#include "skeleton/core/Skeleton.h"
#include "skeleton/core/SlotData.h"

namespace skel {

Slot::Slot(const SlotData& data, Bone& bone) : color(data.color), data_(data), bone_(bone) {}

Skeleton& Slot::getSkeleton() const { return bone_.getSkeleton(); }

namespace {
// The cast relies on the listed types deriving from VertexAttachment; others, like null, give
// null.
const VertexAttachment* timelineOf(const Attachment* a) {
    if (!a) return nullptr;
    switch (a->getType()) {
    case AttachmentType::Mesh: case AttachmentType::BoundingBox: case AttachmentType::Path:
    case AttachmentType::Clipping:
        return static_cast<const VertexAttachment*>(a)->getTimelineAttachment();
    default: return nullptr;
    }
}
} // namespace

void Slot::setAttachment(Attachment* attachment) {
    if (attachment == attachment_) return;
    const VertexAttachment* before = timelineOf(attachment_);
    // Two nulls would compare equal, so `before` is tested first: a change between attachments
    // without timelines also clears.
    if (!before || before != timelineOf(attachment)) deform.clear();
    attachment_ = attachment;
    sequenceIndex = -1;
}

bool Slot::hasDarkColor() const { return data_.hasDarkColor; }

void Slot::setToSetupPose() {
    color = data_.color;
    darkColor = data_.hasDarkColor ? data_.darkColor : Color(0, 0, 0, 1);
    setAttachment(data_.attachmentName.empty() ? nullptr
                                               : getSkeleton().getAttachment(data_.getIndex(), data_.attachmentName));
    // setAttachment returns early when the setup attachment is already shown, so both are reset
    // here too.
    deform.clear();
    sequenceIndex = -1;
}

} // namespace skel
