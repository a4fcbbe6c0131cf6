#pragma once
// A polygon that clips what the slots after its own draw, up to and including its end slot (to
// the end of the draw order when it has none); never drawn itself.
#include "skeleton/core/Color.h"
#include "skeleton/core/VertexAttachment.h"

namespace skel {

class SlotData;

class ClippingAttachment : public VertexAttachment {
public:
    explicit ClippingAttachment(std::string name) : VertexAttachment(std::move(name), AttachmentType::Clipping) {}

    const SlotData* endSlot = nullptr;
    Color color;
};

} // namespace skel
