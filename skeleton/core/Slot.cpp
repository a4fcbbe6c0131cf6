#include "skeleton/core/Slot.h"

#include "skeleton/core/Bone.h"
#include "skeleton/core/Skeleton.h"
#include "skeleton/core/SlotData.h"

namespace skel {

Slot::Slot(const SlotData& data, Bone& bone) : color(data.color), data_(data), bone_(bone) {}

Skeleton& Slot::getSkeleton() const { return bone_.getSkeleton(); }

void Slot::setToSetupPose() {
    color = data_.color;
    attachment_ = data_.attachmentName.empty()
                      ? nullptr
                      : getSkeleton().getAttachment(data_.getIndex(), data_.attachmentName);
}

} // namespace skel
