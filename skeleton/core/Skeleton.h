#pragma once
// A posable instance of skeleton data: bones, slots, draw order and the current skin.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "skeleton/core/Bone.h"
#include "skeleton/core/Color.h"
#include "skeleton/core/Slot.h"

namespace skel {

class Attachment;
class SkeletonData;
class Skin;

class Skeleton {
public:
    struct Bounds {
        float x = 0, y = 0, width = 0, height = 0;
    };

    explicit Skeleton(SkeletonData* data); // borrows the data
    ~Skeleton();
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    SkeletonData& getData() const { return *data_; }
    const std::vector<std::unique_ptr<Bone>>& getBones() const { return bones_; }
    const std::vector<std::unique_ptr<Slot>>& getSlots() const { return slots_; }
    std::vector<Slot*>& getDrawOrder() { return drawOrder_; }
    const std::vector<Slot*>& getDrawOrder() const { return drawOrder_; }
    Bone* getRootBone() const { return bones_.empty() ? nullptr : bones_[0].get(); }

    Bone* findBone(std::string_view name) const;
    Slot* findSlot(std::string_view name) const;

    // Bones in order, parents first.
    void updateWorldTransform();
    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();

    // False (and nothing changes) when the data has no skin of that name; an empty name removes
    // the skin.
    bool setSkin(const std::string& name);
    void setSkin(const Skin* skin);
    const Skin* getSkin() const { return skin_; }

    // The current skin first, then the default skin.
    Attachment* getAttachment(int slotIndex, const std::string& name) const;
    Attachment* getAttachment(std::string_view slotName, const std::string& name) const;
    // An empty attachment name clears the slot. False when the slot or attachment is unknown.
    bool setAttachment(std::string_view slotName, const std::string& attachmentName);

    // The smallest rectangle around every region and mesh shown, in skeleton world space (as of
    // the last updateWorldTransform). All zero when nothing is shown.
    Bounds getBounds() const;

    float x = 0, y = 0;
    float scaleX = 1, scaleY = 1; // -1 mirrors
    Color color;
    float time = 0;
    void update(float delta) { time += delta; }

private:
    SkeletonData* data_;
    std::vector<std::unique_ptr<Bone>> bones_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::vector<Slot*> drawOrder_;
    const Skin* skin_ = nullptr;
    mutable std::vector<float> scratch_;
};

} // namespace skel
