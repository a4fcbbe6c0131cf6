/*
 * Places a textured rectangle in its bone's space and carries it into world space. updateOffset
 * does the slow part once, caching corners and UVs for the plain region and for each sequence
 * frame; computeWorldVertices then only applies the bone's matrix to the cached corners. A changed
 * placement, region or sequence therefore shows only after updateOffset runs again.
 */
#include "skeleton/core/RegionAttachment.h"

#include <cmath>

#include "skeleton/core/Atlas.h"
#include "skeleton/core/Bone.h"

namespace skel {

void RegionAttachment::updateOffset() {
    place(region, offset_, uvs_);
    frames_.clear();
    if (!sequence) return;
    frames_.resize(sequence->regions.size());
    for (size_t i = 0; i < frames_.size(); ++i) {
        frames_[i].fill(0);
        float* uv = frames_[i].data() + 8;
        // place writes UVs only when it has a region, so a frame without one keeps this
        // full-picture default.
        uv[0] = 0; uv[1] = 1; uv[2] = 0; uv[3] = 0; uv[4] = 1; uv[5] = 0; uv[6] = 1; uv[7] = 1;
        place(sequence->regions[i], frames_[i].data(), uv);
    }
}

void RegionAttachment::place(const AtlasRegion* region, float* offset_, float* uvs_) const {
    // Without a region the whole rectangle is the picture.
    float packedW = width, packedH = height, origW = width, origH = height, offX = 0, offY = 0;
    if (region && region->originalWidth > 0 && region->originalHeight > 0) {
        packedW = static_cast<float>(region->width);
        packedH = static_cast<float>(region->height);
        origW = static_cast<float>(region->originalWidth);
        origH = static_cast<float>(region->originalHeight);
        offX = region->offsetX;
        offY = region->offsetY;
    }
    // The trimmed picture keeps its place inside the attachment's rectangle.
    float sx = origW != 0 ? width / origW * scaleX : scaleX;
    float sy = origH != 0 ? height / origH * scaleY : scaleY;
    // Example: width 100 over an original width of 50 gives sx = 2; with offX 5 and packedW 40,
    // left is -50 + 10 = -40 and right is -40 + 80 = 40.
    float left = -width / 2 * scaleX + offX * sx;
    float bottom = -height / 2 * scaleY + offY * sy;
    float right = left + packedW * sx, top = bottom + packedH * sy;
    float rad = rotation * static_cast<float>(M_PI) / 180.0f;
    float cs = std::cos(rad), sn = std::sin(rad);
    auto put = [&](int i, float lx, float ly) {
        offset_[i] = lx * cs - ly * sn + x;
        offset_[i + 1] = lx * sn + ly * cs + y;
    };
    put(0, left, bottom);
    put(2, left, top);
    put(4, right, top);
    put(6, right, bottom);

    if (region) {
        region->packedUV(0, 1, uvs_[0], uvs_[1]);
        region->packedUV(0, 0, uvs_[2], uvs_[3]);
        region->packedUV(1, 0, uvs_[4], uvs_[5]);
        region->packedUV(1, 1, uvs_[6], uvs_[7]);
    }
}

void RegionAttachment::computeWorldVertices(const Bone& bone, float* out, int frame) const {
    // The frame is not range-checked here; Sequence::frameFor gives an index that fits as long as
    // updateOffset ran after the regions were set.
    const float* offset_ = sequence && !frames_.empty() ? frames_[frame].data() : this->offset_;
    for (int i = 0; i < 8; i += 2) {
        float lx = offset_[i], ly = offset_[i + 1];
        out[i] = lx * bone.a + ly * bone.b + bone.worldX;
        out[i + 1] = lx * bone.c + ly * bone.d + bone.worldY;
    }
}

void* RegionAttachment::getRendererObject(int frame) const {
    const AtlasRegion* r = sequence && !sequence->regions.empty() ? sequence->regions[frame] : region;
    return r && r->page ? r->page->rendererObject : nullptr;
}

} // namespace skel
