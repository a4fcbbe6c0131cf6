/*
 * Builds a live skeleton from setup data and turns its local pose into world transforms by running
 * a flat list of steps, cache_, from front to back. updateCache derives that list from the bone
 * hierarchy, the constraints' orders and the current skin, with the bones' sorted flags as working
 * state; updateWorldTransform only replays it. A skin change therefore rebuilds the list, while a
 * changed pose needs just another updateWorldTransform. Attachment names resolve in the current
 * skin first and then in the default skin. getBounds measures the world pose last computed, so it
 * belongs after updateWorldTransform.
 */
#include "skeleton/core/Skeleton.h"

#include <algorithm>
#include <limits>

#include "skeleton/core/BoneData.h"
#include "skeleton/core/ClippingAttachment.h"
#include "skeleton/core/MeshAttachment.h"
#include "skeleton/core/PathAttachment.h"
#include "skeleton/core/RegionAttachment.h"
#include "skeleton/core/SkeletonClipping.h"
#include "skeleton/core/SkeletonData.h"
#include "skeleton/core/Skin.h"
#include "skeleton/core/SlotData.h"

namespace skel {

Skeleton::Skeleton(SkeletonData* data) : data_(data) {
    bones_.reserve(data->bones.size());
    for (auto& bd : data->bones) {
        // The parent is fetched from the bones built so far, so the data must list a parent before
        // its children, with each bone's index equal to its place in the list.
        Bone* parent = bd->getParent() ? bones_[bd->getParent()->getIndex()].get() : nullptr;
        bones_.push_back(std::make_unique<Bone>(*bd, *this, parent));
    }
    slots_.reserve(data->slots.size());
    for (auto& sd : data->slots) {
        slots_.push_back(std::make_unique<Slot>(*sd, *bones_[sd->getBoneData()->getIndex()]));
        drawOrder_.push_back(slots_.back().get());
    }
    for (auto& bone : bones_)
        if (Bone* parent = bone->getParent()) parent->addChild(bone.get());
    // Constraints come after bones and slots because their constructors receive this skeleton and
    // refer to both.
    for (auto& d : data->ikConstraints) ik_.push_back(std::make_unique<IkConstraint>(*d, *this));
    for (auto& d : data->transformConstraints) transform_.push_back(std::make_unique<TransformConstraint>(*d, *this));
    for (auto& d : data->pathConstraints) path_.push_back(std::make_unique<PathConstraint>(*d, *this));
    for (auto& d : data->physicsConstraints) physics_.push_back(std::make_unique<PhysicsConstraint>(*d, *this));
    // The order matters: updateWorldTransform replays the list updateCache makes and starts from
    // the local pose setToSetupPose fills in.
    updateCache();
    setToSetupPose();
    updateWorldTransform();
}

namespace {
// Linear search; the first item of that name wins, and null means there is none.
template <class T> T* findConstraint(const std::vector<std::unique_ptr<T>>& items, std::string_view name) {
    for (auto& i : items)
        if (i->getData().getName() == name) return i.get();
    return nullptr;
}
// Tells whether the skin lets a constraint run. One that is not skin-required passes even without
// a skin; otherwise the skin must list this very data object, compared by address. The default
// skin is not consulted.
bool skinHas(const Skin* skin, const ConstraintData& d) {
    if (!d.skinRequired) return true;
    if (!skin) return false;
    return std::find(skin->constraints.begin(), skin->constraints.end(), &d) != skin->constraints.end();
}
} // namespace

IkConstraint* Skeleton::findIkConstraint(std::string_view name) const { return findConstraint(ik_, name); }
TransformConstraint* Skeleton::findTransformConstraint(std::string_view name) const {
    return findConstraint(transform_, name);
}
PathConstraint* Skeleton::findPathConstraint(std::string_view name) const { return findConstraint(path_, name); }
PhysicsConstraint* Skeleton::findPhysicsConstraint(std::string_view name) const {
    return findConstraint(physics_, name);
}

// Appends a bone's step after those of its ancestors, because a world transform builds on the
// parent's. The sorted flag stops both the recursion and duplicates: for an unsorted chain root,
// arm, hand, sortBone(hand) appends root, arm, hand, and a later sortBone(arm) adds nothing.
void Skeleton::sortBone(Bone* bone) {
    if (bone->sorted) return;
    if (bone->getParent()) sortBone(bone->getParent());
    bone->sorted = true;
    cache_.push_back({Step::BoneStep, bone});
}

// Clears the sorted flag below a bone that a constraint has just changed, so that those
// descendants are appended again after the constraint. Inactive bones are skipped and stay marked
// as sorted, which keeps them out of the list.
void Skeleton::sortReset(const std::vector<Bone*>& bones) {
    for (Bone* b : bones) {
        if (!b->active) continue;
        if (b->sorted) sortReset(b->getChildren());
        b->sorted = false;
    }
}

void Skeleton::updateCache() {
    cache_.clear();
    for (auto& b : bones_) {
        // A skin-required bone starts out marked as sorted although it has no step; sortBone then
        // passes over it unless the skin below brings it back.
        b->sorted = b->getData().skinRequired;
        b->active = !b->sorted;
    }
    if (skin_) {
        for (const BoneData* bd : skin_->bones) {
            // Climbs to the root because a bone the skin names needs its ancestors computed too,
            // even those that are skin-required themselves.
            for (Bone* b = bones_[bd->getIndex()].get(); b; b = b->getParent()) {
                b->sorted = false;
                b->active = true;
            }
        }
    }
    // Every constraint in its update order; equal orders keep the reading order of their kinds.
    struct Item {
        int order;
        Step step;
    };
    std::vector<Item> items;
    for (auto& c : ik_) {
        // A constraint runs only if the skin allows it and its target and constrained bones are
        // all active; otherwise it gets no step.
        c->active = skinHas(skin_, c->getData()) && c->getTarget()->active;
        for (Bone* b : c->getBones()) c->active = c->active && b->active;
        if (c->active) items.push_back({c->getData().order, {Step::Ik, c.get()}});
    }
    for (auto& c : transform_) {
        c->active = skinHas(skin_, c->getData()) && c->getTarget()->active;
        for (Bone* b : c->getBones()) c->active = c->active && b->active;
        if (c->active) items.push_back({c->getData().order, {Step::Transform, c.get()}});
    }
    for (auto& c : path_) {
        // The target here is a slot, so the bone carrying it decides.
        c->active = skinHas(skin_, c->getData()) && c->getTarget()->getBone().active;
        for (Bone* b : c->getBones()) c->active = c->active && b->active;
        if (c->active) items.push_back({c->getData().order, {Step::Path, c.get()}});
    }
    for (auto& c : physics_) {
        c->active = skinHas(skin_, c->getData()) && c->getBone()->active;
        if (c->active) items.push_back({c->getData().order, {Step::PhysicsStep, c.get()}});
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.order < b.order; });

    // Each case first appends the bones the constraint reads, then the constraint, then unsorts
    // what hangs below the changed bones. Example: root has children target and upper, followed by
    // lower and hand, with IK on upper and lower. The list becomes root, target, upper, lower, IK,
    // and the closing loop adds hand.
    for (const Item& item : items) {
        switch (item.step.kind) {
        case Step::Ik: {
            auto* c = static_cast<IkConstraint*>(item.step.item);
            sortBone(c->getTarget());
            // Relies on the constraint having at least one bone; with two, the first is the parent
            // and the last the child.
            Bone* parent = c->getBones().front();
            sortBone(parent);
            if (c->getBones().size() > 1) {
                Bone* child = c->getBones().back();
                sortBone(child);
                cache_.push_back(item.step);
                sortReset(parent->getChildren());
                // The reset above also reached the child. Marking it again prevents another bone
                // step after the constraint, which would recompute the child over the constraint's
                // result.
                child->sorted = true;
            } else {
                cache_.push_back(item.step);
                sortReset(parent->getChildren());
            }
            break;
        }
        case Step::Transform: {
            auto* c = static_cast<TransformConstraint*>(item.step.item);
            sortBone(c->getTarget());
            for (Bone* b : c->getBones()) {
                // In local mode only the parent has to be ready. The bone gets no step of its own
                // here and is marked as sorted below, so the constraint's update is what must
                // produce its world transform.
                if (c->getData().local) {
                    if (b->getParent()) sortBone(b->getParent());
                } else {
                    sortBone(b);
                }
            }
            cache_.push_back(item.step);
            for (Bone* b : c->getBones()) sortReset(b->getChildren());
            // Kept apart from the reset loop because one constrained bone may descend from
            // another. With hand listed before its parent arm, a single loop would mark hand, then
            // unsort it while resetting arm's children, and hand would be recomputed after the
            // constraint.
            for (Bone* b : c->getBones()) b->sorted = true;
            break;
        }
        case Step::Path: {
            auto* c = static_cast<PathConstraint*>(item.step.item);
            Slot* slot = c->getTarget();
            // The path's vertices may hang on other bones (weighted): those come first.
            auto sortPathBones = [&](const Skin* skin) {
                if (!skin) return;
                // Goes through every path the skin holds for this slot, not just the one shown,
                // since setAttachment can swap paths without rebuilding the list.
                skin->forEach([&](int slotIndex, const std::string&, Attachment* att) {
                    if (slotIndex != slot->getData().getIndex() || att->getType() != AttachmentType::Path) return;
                    auto* path = static_cast<const PathAttachment*>(att);
                    if (!path->isWeighted()) {
                        sortBone(&slot->getBone());
                        return;
                    }
                    // The bone list holds, per vertex, a count followed by that many bone indices:
                    // 2, 4, 7, 1, 3 means bones 4 and 7 for the first vertex and bone 3 for the
                    // second. The inner size check stops at a list that ends early.
                    for (size_t i = 0; i < path->bones.size();) {
                        int n = path->bones[i++];
                        for (int k = 0; k < n && i < path->bones.size(); ++k) sortBone(bones_[path->bones[i++]].get());
                    }
                });
            };
            sortPathBones(skin_);
            // The default skin counts as well, because getAttachment falls back to it.
            if (data_->defaultSkin && data_->defaultSkin != skin_) sortPathBones(data_->defaultSkin);
            sortBone(&slot->getBone());
            for (Bone* b : c->getBones()) sortBone(b);
            cache_.push_back(item.step);
            for (Bone* b : c->getBones()) sortReset(b->getChildren());
            for (Bone* b : c->getBones()) b->sorted = true;
            break;
        }
        case Step::PhysicsStep: {
            auto* c = static_cast<PhysicsConstraint*>(item.step.item);
            sortBone(c->getBone());
            cache_.push_back(item.step);
            // The bone's own step precedes the physics step; its descendants follow so that they
            // pick up the offset pose.
            sortReset(c->getBone()->getChildren());
            c->getBone()->sorted = true;
            break;
        }
        case Step::BoneStep:
            break;
        }
    }
    // Appends what is still unsorted: bones no constraint asked for and descendants unsorted by
    // one.
    for (auto& b : bones_) sortBone(b.get());
}

Skeleton::~Skeleton() = default;

Bone* Skeleton::findBone(std::string_view name) const {
    for (auto& b : bones_)
        if (b->getData().getName() == name) return b.get();
    return nullptr;
}

Slot* Skeleton::findSlot(std::string_view name) const {
    for (auto& s : slots_)
        if (s->getData().getName() == name) return s.get();
    return nullptr;
}

void Skeleton::updateWorldTransform(Physics physics) {
    // Constraints read and change the applied pose; it starts as the local pose.
    for (auto& b : bones_) {
        // Copying afresh on each call keeps last time's constraint results from piling up and
        // leaves the local pose untouched.
        b->ax = b->x; b->ay = b->y; b->arotation = b->rotation; b->ascaleX = b->scaleX; b->ascaleY = b->scaleY;
        b->ashearX = b->shearX; b->ashearY = b->shearY;
    }
    // The kind is the sole record of the type behind an item, so whoever pushes a step must pair
    // the two correctly for these casts.
    for (const Step& s : cache_) {
        switch (s.kind) {
        case Step::BoneStep: static_cast<Bone*>(s.item)->updateWorldTransform(); break;
        case Step::Ik: static_cast<IkConstraint*>(s.item)->update(); break;
        case Step::Transform: static_cast<TransformConstraint*>(s.item)->update(); break;
        case Step::Path: static_cast<PathConstraint*>(s.item)->update(); break;
        case Step::PhysicsStep: static_cast<PhysicsConstraint*>(s.item)->update(physics); break;
        }
    }
}

void Skeleton::setToSetupPose() {
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

void Skeleton::setBonesToSetupPose() {
    for (auto& b : bones_) b->setToSetupPose();
    for (auto& c : ik_) c->setToSetupPose();
    for (auto& c : transform_) c->setToSetupPose();
    for (auto& c : path_) c->setToSetupPose();
    for (auto& c : physics_) c->setToSetupPose();
}

void Skeleton::setSlotsToSetupPose() {
    for (size_t i = 0; i < slots_.size(); ++i) {
        // Undoes draw order changes too, returning to the order of the slots in the data.
        drawOrder_[i] = slots_[i].get();
        slots_[i]->setToSetupPose();
    }
}

// An empty name removes the skin. An unknown name returns false and leaves the current skin in
// place.
bool Skeleton::setSkin(const std::string& name) {
    if (name.empty()) {
        setSkin(static_cast<const Skin*>(nullptr));
        return true;
    }
    const Skin* skin = data_->findSkin(name);
    if (!skin) return false;
    setSkin(skin);
    return true;
}

// Removing the skin leaves the slots' present attachments as they are. World transforms are not
// recomputed here; that takes a call to updateWorldTransform.
void Skeleton::setSkin(const Skin* skin) {
    if (skin == skin_) return;
    if (skin) {
        if (skin_) {
            // Must run before skin_ is replaced, as it needs the outgoing skin.
            skin->attachAll(*this, *skin_);
        } else {
            // First skin: show its attachments where the setup pose names them.
            for (auto& slot : slots_) {
                const std::string& name = slot->getData().attachmentName;
                if (name.empty()) continue;
                if (Attachment* att = skin->getAttachment(slot->getData().getIndex(), name)) slot->setAttachment(att);
            }
        }
    }
    skin_ = skin;
    // Active bones, active constraints and the bones a path depends on all vary with the skin.
    updateCache();
}

Attachment* Skeleton::getAttachment(int slotIndex, const std::string& name) const {
    if (name.empty()) return nullptr;
    if (skin_)
        if (Attachment* a = skin_->getAttachment(slotIndex, name)) return a;
    return data_->defaultSkin ? data_->defaultSkin->getAttachment(slotIndex, name) : nullptr;
}

Attachment* Skeleton::getAttachment(std::string_view slotName, const std::string& name) const {
    SlotData* sd = data_->findSlot(slotName);
    return sd ? getAttachment(sd->getIndex(), name) : nullptr;
}

// An empty name hides the slot's attachment. An unknown slot or attachment returns false and
// changes nothing.
bool Skeleton::setAttachment(std::string_view slotName, const std::string& attachmentName) {
    Slot* slot = findSlot(slotName);
    if (!slot) return false;
    if (attachmentName.empty()) {
        slot->setAttachment(nullptr);
        return true;
    }
    Attachment* att = getAttachment(slot->getData().getIndex(), attachmentName);
    if (!att) return false;
    slot->setAttachment(att);
    return true;
}

Skeleton::Bounds Skeleton::getBounds() const {
    float minX = std::numeric_limits<float>::max(), minY = minX;
    float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
    bool any = false;
    // Created on first use and kept, like scratch_, for later calls. Both change inside this const
    // method, so calls on one skeleton must not overlap.
    if (!clipper_) clipper_ = std::make_unique<SkeletonClipping>();
    SkeletonClipping& clipper = *clipper_;
    static constexpr uint16_t kQuad[6] = {0, 1, 2, 2, 3, 0};
    // The walk of the draw list: slots of inactive bones draw nothing, a clipping attachment cuts
    // the slots after it up to its end slot, and a clipped slot counts by what is left of it.
    for (const Slot* slot : drawOrder_) {
        const Attachment* att = slot->getAttachment();
        if (!att || !slot->getBone().active) {
            // A slot that draws nothing can still be the end slot of a running clip.
            clipper.endAt(*slot);
            continue;
        }
        // Counts floats, two per vertex, not vertices.
        size_t n = 0;
        const float* uvs = nullptr;
        const uint16_t* triangles = nullptr;
        size_t triangleIndices = 0;
        if (att->getType() == AttachmentType::Region) {
            scratch_.resize(8);
            auto* region = static_cast<const RegionAttachment*>(att);
            int frame = region->sequence ? region->sequence->frameFor(slot->sequenceIndex) : 0;
            region->computeWorldVertices(slot->getBone(), scratch_.data(), frame);
            n = 8;
            uvs = region->getUVs(frame);
            triangles = kQuad;
            triangleIndices = 6;
        } else if (att->getType() == AttachmentType::Mesh) {
            auto* mesh = static_cast<const MeshAttachment*>(att);
            n = static_cast<size_t>(mesh->getWorldVerticesLength());
            scratch_.resize(n);
            mesh->computeWorldVertices(*slot, scratch_.data());
            const std::vector<float>& meshUVs = mesh->getUVs(mesh->sequence ? mesh->sequence->frameFor(slot->sequenceIndex) : 0);
            // A UV list too short for the vertices leaves uvs null, since clipping needs a pair
            // for each vertex.
            if (meshUVs.size() >= n) uvs = meshUVs.data();
            triangles = mesh->triangles.data();
            triangleIndices = mesh->triangles.size();
        } else if (att->getType() == AttachmentType::Clipping) {
            clipper.start(*slot, *static_cast<const ClippingAttachment*>(att));
            // Skips the endAt below, so the slot that starts a clip does not end it at once.
            continue;
        }
        // Paths, bounding boxes and points draw nothing: n stays 0.
        const float* points = scratch_.data();
        if (n > 0 && clipper.isClipping()) {
            if (uvs) {
                clipper.clipTriangles(points, uvs, n / 2, triangles, triangleIndices);
                points = clipper.vertices().data();
                n = clipper.vertices().size();
            } else {
                n = 0; // a mesh without its UVs is not drawn
            }
        }
        // Writing i + 1 < n rather than i < n - 1 matters at n = 0, where the unsigned subtraction
        // would wrap around.
        for (size_t i = 0; i + 1 < n; i += 2) {
            any = true;
            minX = std::min(minX, points[i]);
            maxX = std::max(maxX, points[i]);
            minY = std::min(minY, points[i + 1]);
            maxY = std::max(maxY, points[i + 1]);
        }
        // Comes after the measuring, so the end slot itself is still clipped.
        clipper.endAt(*slot);
    }
    // Closes a clip whose end slot never came up; the clipper is reused, and the next call must
    // start unclipped.
    clipper.end();
    // Without a single point the extremes still hold their start values, and subtracting them
    // would give a meaningless size.
    if (!any) return {};
    // Position and size: points from x 10 to x 40 give x 10 and width 30.
    return {minX, minY, maxX - minX, maxY - minY};
}

} // namespace skel
