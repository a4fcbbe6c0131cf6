#pragma once
// A textured rectangle placed in its bone's space.
#include <string>

#include "skeleton/core/Attachment.h"
#include "skeleton/core/Color.h"

namespace skel {

class Bone;
struct AtlasRegion;

class RegionAttachment : public Attachment {
public:
    explicit RegionAttachment(std::string name) : Attachment(std::move(name), AttachmentType::Region) {}

    // Recomputes the corners from the placement and the region; call after changing either.
    void updateOffset();
    // Corners in skeleton world space: lower-left, upper-left, upper-right, lower-right (8 floats).
    void computeWorldVertices(const Bone& bone, float* out) const;

    // Texture coordinates of the four corners in the same order.
    const float* getUVs() const { return uvs_; }
    const float* getOffset() const { return offset_; }
    void* getRendererObject() const;

    std::string path;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 32, height = 32;
    Color color;
    const AtlasRegion* region = nullptr;

private:
    float offset_[8] = {};
    float uvs_[8] = {0, 1, 0, 0, 1, 0, 1, 1};
};

} // namespace skel
