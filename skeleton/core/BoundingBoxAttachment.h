#pragma once
// A polygon for hit tests; never drawn.
#include "skeleton/core/VertexAttachment.h"

namespace skel {

class BoundingBoxAttachment : public VertexAttachment {
public:
    explicit BoundingBoxAttachment(std::string name)
        : VertexAttachment(std::move(name), AttachmentType::BoundingBox) {}
};

} // namespace skel
