#pragma once
// A chain of cubic Bézier curves for path constraints; never drawn. Vertices come in threes per
// point: the handle before it, the point, the handle after it.
#include <vector>

#include "skeleton/core/Color.h"
#include "skeleton/core/VertexAttachment.h"

namespace skel {

class PathAttachment : public VertexAttachment {
public:
    explicit PathAttachment(std::string name) : VertexAttachment(std::move(name), AttachmentType::Path) {}

    bool closed = false;
    // Positions along the path are measured by arc length (else curve by curve, evenly in the
    // curve's parameter).
    bool constantSpeed = true;
    // Length of the path up to the end of each curve, as exported for the setup pose.
    std::vector<float> lengths;
    Color color;
};

} // namespace skel
