#pragma once
// One slot of a skeleton instance: the attachment it shows and its colour.
#include "skeleton/core/Color.h"

namespace skel {

class Attachment;
class Bone;
class Skeleton;
class SlotData;

class Slot {
public:
    Slot(const SlotData& data, Bone& bone);

    const SlotData& getData() const { return data_; }
    Bone& getBone() const { return bone_; }
    Skeleton& getSkeleton() const;
    Attachment* getAttachment() const { return attachment_; }
    void setAttachment(Attachment* attachment) { attachment_ = attachment; }
    // Setup colour and the setup attachment looked up in the skeleton's skins.
    void setToSetupPose();

    Color color;

private:
    const SlotData& data_;
    Bone& bone_;
    Attachment* attachment_ = nullptr;
};

} // namespace skel
