#pragma once
// An attachment made of vertices, either in its bone's space or weighted over several bones.
#include <vector>

#include "skeleton/core/Attachment.h"

namespace skel {

class Slot;

class VertexAttachment : public Attachment {
public:
    // Writes getWorldVerticesLength() floats (x, y pairs) in skeleton world space, with the
    // slot's deform applied when it has one for this attachment.
    void computeWorldVertices(const Slot& slot, float* out) const;
    // Unique per attachment: keys its deform timelines.
    int getId() const { return id_; }
    // Deform timelines keyed for this attachment play on it (a linked mesh names its parent).
    const VertexAttachment* getTimelineAttachment() const { return timelineAttachment_; }
    void setTimelineAttachment(const VertexAttachment* a) { timelineAttachment_ = a; }
    // Floats a deform of this attachment holds: x, y per vertex, or per bone influence when
    // weighted.
    size_t getDeformLength() const { return bones.empty() ? vertices.size() : vertices.size() / 3 * 2; }
    int getWorldVerticesLength() const { return worldVerticesLength; }
    bool isWeighted() const { return !bones.empty(); }

    // Unweighted: empty. Weighted: per vertex the bone count n, then n bone indices.
    std::vector<int> bones;
    // Unweighted: x, y per vertex. Weighted: x, y, weight per bone influence.
    std::vector<float> vertices;
    int worldVerticesLength = 0;

protected:
    VertexAttachment(std::string name, AttachmentType type);

private:
    int id_;
    const VertexAttachment* timelineAttachment_;
};

} // namespace skel
