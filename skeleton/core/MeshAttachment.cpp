/*
 * Computes a mesh's page coordinates from its picture coordinates, once for its own region and
 * once per sequence frame. updateUVs() has to run again after the region, the sequence or the
 * geometry changes: setParentMesh() copies the parent's picture coordinates but leaves the page
 * coordinates as they were.
 */
#include "skeleton/core/MeshAttachment.h"

#include "skeleton/core/Atlas.h"

namespace skel {

namespace {
void mapUVs(const AtlasRegion* region, const std::vector<float>& regionUVs, std::vector<float>& uvs) {
    uvs.resize(regionUVs.size());
    for (size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
        if (region) {
            region->imageUV(regionUVs[i], regionUVs[i + 1], uvs[i], uvs[i + 1]);
        } else {
            // Without a region the picture is treated as filling the page.
            uvs[i] = regionUVs[i];
            uvs[i + 1] = regionUVs[i + 1];
        }
    }
}
} // namespace

void MeshAttachment::updateUVs() {
    mapUVs(region, regionUVs, uvs);
    frameUVs_.clear();
    if (!sequence) return;
    frameUVs_.resize(sequence->regions.size());
    for (size_t i = 0; i < frameUVs_.size(); ++i) mapUVs(sequence->regions[i], regionUVs, frameUVs_[i]);
}

void MeshAttachment::setParentMesh(const MeshAttachment& parent) {
    bones = parent.bones;
    vertices = parent.vertices;
    worldVerticesLength = parent.worldVerticesLength;
    regionUVs = parent.regionUVs;
    triangles = parent.triangles;
    hullLength = parent.hullLength;
    setTimelineAttachment(parent.getTimelineAttachment());
}

// With a non-empty sequence `frame` must index its regions; otherwise it is ignored.
void* MeshAttachment::getRendererObject(int frame) const {
    const AtlasRegion* r = sequence && !sequence->regions.empty() ? sequence->regions[frame] : region;
    return r && r->page ? r->page->rendererObject : nullptr;
}

} // namespace skel
