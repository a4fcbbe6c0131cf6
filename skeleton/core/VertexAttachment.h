#pragma once
// An attachment made of vertices, either in its bone's space or weighted over several bones.
#include <vector>

#include "skeleton/core/Attachment.h"

namespace skel {

class Slot;

class VertexAttachment : public Attachment {
public:
    // Writes getWorldVerticesLength() floats (x, y pairs) in skeleton world space.
    void computeWorldVertices(const Slot& slot, float* out) const;
    int getWorldVerticesLength() const { return worldVerticesLength; }
    bool isWeighted() const { return !bones.empty(); }

    // Unweighted: empty. Weighted: per vertex the bone count n, then n bone indices.
    std::vector<int> bones;
    // Unweighted: x, y per vertex. Weighted: x, y, weight per bone influence.
    std::vector<float> vertices;
    int worldVerticesLength = 0;

protected:
    using Attachment::Attachment;
};

} // namespace skel
