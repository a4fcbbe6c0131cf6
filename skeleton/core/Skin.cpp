/*
 * Keeps the attachments a skin owns in one hash map per slot, and moves a skeleton from one skin's
 * attachments to another's. The slot table grows on demand, and lookups outside it give null.
 * Pointers handed out stay owned by the skin, so replacing an entry destroys the old attachment.
 */
#include "skeleton/core/Skin.h"

#include "skeleton/core/Attachment.h"
#include "skeleton/core/Skeleton.h"
#include "skeleton/core/Slot.h"
#include "skeleton/core/SlotData.h"

namespace skel {

Skin::Skin(std::string name) : name_(std::move(name)) {}
// Defined here, where Attachment is a complete type the owning pointers can delete.
Skin::~Skin() = default;

void Skin::setAttachment(int slotIndex, const std::string& name, std::unique_ptr<Attachment> attachment) {
    if (slotIndex < 0) return;
    if (static_cast<size_t>(slotIndex) >= bySlot_.size()) bySlot_.resize(slotIndex + 1);
    bySlot_[slotIndex][name] = std::move(attachment);
}

Attachment* Skin::getAttachment(int slotIndex, const std::string& name) const {
    if (slotIndex < 0 || static_cast<size_t>(slotIndex) >= bySlot_.size()) return nullptr;
    auto& m = bySlot_[slotIndex];
    auto it = m.find(name);
    return it == m.end() ? nullptr : it->second.get();
}

void Skin::forEach(const std::function<void(int, const std::string&, Attachment*)>& fn) const {
    for (size_t i = 0; i < bySlot_.size(); ++i)
        for (auto& [name, att] : bySlot_[i]) fn(static_cast<int>(i), name, att.get());
}

void Skin::attachAll(Skeleton& skeleton, const Skin& oldSkin) const {
    oldSkin.forEach([&](int slotIndex, const std::string& name, Attachment* att) {
        if (static_cast<size_t>(slotIndex) >= skeleton.getSlots().size()) return;
        Slot& slot = *skeleton.getSlots()[slotIndex];
        // Slots showing something else stay untouched, and a name this skin lacks keeps the old
        // attachment.
        if (slot.getAttachment() == att) {
            if (Attachment* mine = getAttachment(slotIndex, name)) slot.setAttachment(mine);
        }
    });
}

} // namespace skel
