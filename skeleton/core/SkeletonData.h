#pragma once
// Everything read from one skeleton file: bones, slots, skins, events and animations in their
// setup state. Shared by any number of skeletons; they borrow it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "skeleton/core/Animation.h"
#include "skeleton/core/BoneData.h"
#include "skeleton/core/EventData.h"
#include "skeleton/core/IkConstraintData.h"
#include "skeleton/core/PathConstraintData.h"
#include "skeleton/core/PhysicsConstraintData.h"
#include "skeleton/core/TransformConstraintData.h"
#include "skeleton/core/Skin.h"
#include "skeleton/core/SlotData.h"

namespace skel {

class SkeletonData {
public:
    SkeletonData();
    ~SkeletonData();
    SkeletonData(const SkeletonData&) = delete;
    SkeletonData& operator=(const SkeletonData&) = delete;

    BoneData* findBone(std::string_view name) const;
    int findBoneIndex(std::string_view name) const;
    SlotData* findSlot(std::string_view name) const;
    Skin* findSkin(std::string_view name) const;
    EventData* findEvent(std::string_view name) const;
    Animation* findAnimation(std::string_view name) const;
    IkConstraintData* findIkConstraint(std::string_view name) const;
    TransformConstraintData* findTransformConstraint(std::string_view name) const;
    PathConstraintData* findPathConstraint(std::string_view name) const;
    PhysicsConstraintData* findPhysicsConstraint(std::string_view name) const;

    const std::vector<std::unique_ptr<BoneData>>& getBones() const { return bones; }
    const std::vector<std::unique_ptr<SlotData>>& getSlots() const { return slots; }
    const std::vector<std::unique_ptr<Skin>>& getSkins() const { return skins; }
    const std::vector<std::unique_ptr<Animation>>& getAnimations() const { return animations; }
    Skin* getDefaultSkin() const { return defaultSkin; }

    // The editor version that wrote the file ("3.8.99"); empty when the file does not say.
    std::string version;
    std::string hash;
    std::string imagesPath;
    float x = 0, y = 0, width = 0, height = 0, fps = 30;

    std::vector<std::unique_ptr<BoneData>> bones; // parents before children
    std::vector<std::unique_ptr<SlotData>> slots; // setup draw order
    std::vector<std::unique_ptr<Skin>> skins;
    Skin* defaultSkin = nullptr;
    std::vector<std::unique_ptr<EventData>> events;
    // The arrays of the animations' keys (their timelines point into it; it goes after them).
    Arena keyStore;
    std::vector<std::unique_ptr<Animation>> animations;
    // Constraints in the order they were read; each has its place in the update order.
    std::vector<std::unique_ptr<IkConstraintData>> ikConstraints;
    std::vector<std::unique_ptr<TransformConstraintData>> transformConstraints;
    std::vector<std::unique_ptr<PathConstraintData>> pathConstraints;
    std::vector<std::unique_ptr<PhysicsConstraintData>> physicsConstraints;
};

} // namespace skel
