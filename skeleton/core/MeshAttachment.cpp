#include "skeleton/core/MeshAttachment.h"

#include "skeleton/core/Atlas.h"

namespace skel {

void MeshAttachment::updateUVs() {
    uvs.resize(regionUVs.size());
    for (size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
        if (region) {
            region->imageUV(regionUVs[i], regionUVs[i + 1], uvs[i], uvs[i + 1]);
        } else {
            uvs[i] = regionUVs[i];
            uvs[i + 1] = regionUVs[i + 1];
        }
    }
}

void MeshAttachment::setParentMesh(const MeshAttachment& parent) {
    bones = parent.bones;
    vertices = parent.vertices;
    worldVerticesLength = parent.worldVerticesLength;
    regionUVs = parent.regionUVs;
    triangles = parent.triangles;
    hullLength = parent.hullLength;
}

void* MeshAttachment::getRendererObject() const {
    return region && region->page ? region->page->rendererObject : nullptr;
}

} // namespace skel
