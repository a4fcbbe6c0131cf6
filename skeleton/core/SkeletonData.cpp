/*
 * Looks up parts of a loaded skeleton by name: the find methods pass their own list to one shared
 * linear search, so the cost grows with the list and a result is better kept than looked up again
 * every frame.
 */
#include "skeleton/core/SkeletonData.h"

namespace skel {

SkeletonData::SkeletonData() = default;
SkeletonData::~SkeletonData() = default;

namespace {
// Returns the first item of that name, or null when none has it. The pointer is borrowed from the
// list's unique_ptr and dies with the SkeletonData.
template <class T> T* findByName(const std::vector<std::unique_ptr<T>>& items, std::string_view name) {
    for (auto& i : items)
        if (i->getName() == name) return i.get();
    return nullptr;
}
} // namespace

BoneData* SkeletonData::findBone(std::string_view name) const { return findByName(bones, name); }

int SkeletonData::findBoneIndex(std::string_view name) const {
    BoneData* b = findBone(name);
    // -1 means not found, so test the result before using it as an index.
    return b ? b->getIndex() : -1;
}

SlotData* SkeletonData::findSlot(std::string_view name) const { return findByName(slots, name); }
Skin* SkeletonData::findSkin(std::string_view name) const { return findByName(skins, name); }
EventData* SkeletonData::findEvent(std::string_view name) const { return findByName(events, name); }
Animation* SkeletonData::findAnimation(std::string_view name) const { return findByName(animations, name); }
IkConstraintData* SkeletonData::findIkConstraint(std::string_view name) const { return findByName(ikConstraints, name); }
TransformConstraintData* SkeletonData::findTransformConstraint(std::string_view name) const {
    return findByName(transformConstraints, name);
}
PathConstraintData* SkeletonData::findPathConstraint(std::string_view name) const {
    return findByName(pathConstraints, name);
}
PhysicsConstraintData* SkeletonData::findPhysicsConstraint(std::string_view name) const {
    return findByName(physicsConstraints, name);
}

} // namespace skel
