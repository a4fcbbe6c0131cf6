#include "skeleton/core/Skeleton.h"

#include <algorithm>
#include <limits>

#include "skeleton/core/BoneData.h"
#include "skeleton/core/MeshAttachment.h"
#include "skeleton/core/RegionAttachment.h"
#include "skeleton/core/SkeletonData.h"
#include "skeleton/core/Skin.h"
#include "skeleton/core/SlotData.h"

namespace skel {

Skeleton::Skeleton(SkeletonData* data) : data_(data) {
    bones_.reserve(data->bones.size());
    for (auto& bd : data->bones) {
        Bone* parent = bd->getParent() ? bones_[bd->getParent()->getIndex()].get() : nullptr;
        bones_.push_back(std::make_unique<Bone>(*bd, *this, parent));
    }
    slots_.reserve(data->slots.size());
    for (auto& sd : data->slots) {
        slots_.push_back(std::make_unique<Slot>(*sd, *bones_[sd->getBoneData()->getIndex()]));
        drawOrder_.push_back(slots_.back().get());
    }
    setToSetupPose();
    updateWorldTransform();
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

void Skeleton::updateWorldTransform() {
    for (auto& b : bones_) b->updateWorldTransform();
}

void Skeleton::setToSetupPose() {
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

void Skeleton::setBonesToSetupPose() {
    for (auto& b : bones_) b->setToSetupPose();
}

void Skeleton::setSlotsToSetupPose() {
    for (size_t i = 0; i < slots_.size(); ++i) {
        drawOrder_[i] = slots_[i].get();
        slots_[i]->setToSetupPose();
    }
}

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

void Skeleton::setSkin(const Skin* skin) {
    if (skin == skin_) return;
    if (skin) {
        if (skin_) {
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
    for (const Slot* slot : drawOrder_) {
        const Attachment* att = slot->getAttachment();
        if (!att) continue;
        size_t n = 0;
        if (att->getType() == AttachmentType::Region) {
            scratch_.resize(8);
            static_cast<const RegionAttachment*>(att)->computeWorldVertices(slot->getBone(), scratch_.data());
            n = 8;
        } else if (att->getType() == AttachmentType::Mesh) {
            auto* mesh = static_cast<const MeshAttachment*>(att);
            n = static_cast<size_t>(mesh->getWorldVerticesLength());
            scratch_.resize(n);
            mesh->computeWorldVertices(*slot, scratch_.data());
        }
        for (size_t i = 0; i + 1 < n; i += 2) {
            any = true;
            minX = std::min(minX, scratch_[i]);
            maxX = std::max(maxX, scratch_[i]);
            minY = std::min(minY, scratch_[i + 1]);
            maxY = std::max(maxY, scratch_[i + 1]);
        }
    }
    if (!any) return {};
    return {minX, minY, maxX - minX, maxY - minY};
}

} // namespace skel
