#pragma once
// A textured rectangle placed in its bone's space.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "skeleton/core/Attachment.h"
#include "skeleton/core/Color.h"
#include "skeleton/core/Sequence.h"

namespace skel {

class Bone;
struct AtlasRegion;

class RegionAttachment : public Attachment {
public:
    explicit RegionAttachment(std::string name) : Attachment(std::move(name), AttachmentType::Region) {}

    // Recomputes the corners from the placement and the region; call after changing either.
    void updateOffset();
    // Corners in skeleton world space: lower-left, upper-left, upper-right, lower-right (8 floats).
    // `frame`: the sequence frame (see Sequence::frameFor); ignored without a sequence.
    void computeWorldVertices(const Bone& bone, float* out, int frame = 0) const;

    // Texture coordinates of the four corners in the same order.
    const float* getUVs(int frame = 0) const { return sequence && !frames_.empty() ? frames_[frame].data() + 8 : uvs_; }
    const float* getOffset() const { return offset_; }
    void* getRendererObject(int frame = 0) const;

    // Frames shown one after another in place of the region; null for a plain region.
    std::unique_ptr<Sequence> sequence;

    std::string path;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 32, height = 32;
    Color color;
    const AtlasRegion* region = nullptr;

private:
    void place(const AtlasRegion* r, float* offset, float* uvs) const;
    std::vector<std::array<float, 16>> frames_; // per sequence frame: corners, then UVs
    float offset_[8] = {};
    float uvs_[8] = {0, 1, 0, 0, 1, 0, 1, 1};
};

} // namespace skel
