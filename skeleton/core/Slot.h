#pragma once
// One slot of a skeleton instance: the attachment it shows, its colours, the deform of its
// vertex attachment and the frame of its sequence.
#include <vector>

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
    // A different attachment restarts its sequence and drops the deform, unless both play the
    // same deform timelines (a linked mesh and its parent).
    void setAttachment(Attachment* attachment);
    // Setup colours and the setup attachment looked up in the skeleton's skins.
    void setToSetupPose();
    bool hasDarkColor() const;

    Color color;
    Color darkColor{0, 0, 0, 1}; // used when the slot data has a dark colour
    // Vertex positions (unweighted) or offsets (weighted) replacing the attachment's; empty: none.
    std::vector<float> deform;
    int sequenceIndex = -1; // -1: the sequence's setup frame

private:
    const SlotData& data_;
    Bone& bone_;
    Attachment* attachment_ = nullptr;
};

} // namespace skel
