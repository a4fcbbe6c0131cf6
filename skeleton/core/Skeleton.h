#pragma once
// A posable instance of skeleton data: bones, slots, constraints, draw order and the current
// skin. World transforms are computed in the update order: constraints in their data order, each
// after the bones it reads and before the bones below the ones it moves.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "skeleton/core/Bone.h"
#include "skeleton/core/Color.h"
#include "skeleton/core/IkConstraint.h"
#include "skeleton/core/PathConstraint.h"
#include "skeleton/core/PhysicsConstraint.h"
#include "skeleton/core/Slot.h"
#include "skeleton/core/TransformConstraint.h"

namespace skel {

class Attachment;
class SkeletonData;
class Skin;
class SkeletonClipping;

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

    const std::vector<std::unique_ptr<IkConstraint>>& getIkConstraints() const { return ik_; }
    const std::vector<std::unique_ptr<TransformConstraint>>& getTransformConstraints() const { return transform_; }
    const std::vector<std::unique_ptr<PathConstraint>>& getPathConstraints() const { return path_; }
    const std::vector<std::unique_ptr<PhysicsConstraint>>& getPhysicsConstraints() const { return physics_; }
    IkConstraint* findIkConstraint(std::string_view name) const;
    TransformConstraint* findTransformConstraint(std::string_view name) const;
    PathConstraint* findPathConstraint(std::string_view name) const;
    PhysicsConstraint* findPhysicsConstraint(std::string_view name) const;

    // Bones and constraints in the update order. `physics` says what physics constraints do
    // (advance by the time the clock moved since the last update, by default).
    void updateWorldTransform(Physics physics = Physics::Update);
    // Rebuilds the update order (after a skin change brings in or drops skin-required parts).
    void updateCache();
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

    // The smallest rectangle around what draws: every region and mesh shown (deformed, posed by
    // the constraints, on active bones), where a clipping attachment cuts it only what is left,
    // in skeleton world space as of the last updateWorldTransform. Paths, bounding boxes, points
    // and clipping polygons themselves do not count. All zero when nothing draws.
    Bounds getBounds() const;

    float x = 0, y = 0;
    float scaleX = 1, scaleY = 1; // -1 mirrors
    Color color;
    float time = 0; // the clock physics constraints step by
    void update(float delta) { time += delta; }

private:
    struct Step {
        enum Kind : unsigned char { BoneStep, Ik, Transform, Path, PhysicsStep } kind;
        void* item;
    };
    void sortBone(Bone* bone);
    static void sortReset(const std::vector<Bone*>& bones);

    std::vector<std::unique_ptr<IkConstraint>> ik_;
    std::vector<std::unique_ptr<TransformConstraint>> transform_;
    std::vector<std::unique_ptr<PathConstraint>> path_;
    std::vector<std::unique_ptr<PhysicsConstraint>> physics_;
    std::vector<Step> cache_;
    SkeletonData* data_;
    std::vector<std::unique_ptr<Bone>> bones_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::vector<Slot*> drawOrder_;
    const Skin* skin_ = nullptr;
    mutable std::vector<float> scratch_;
    mutable std::unique_ptr<SkeletonClipping> clipper_; // made on the first getBounds
};

} // namespace skel
