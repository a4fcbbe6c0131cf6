#pragma once
// A textured triangle mesh, optionally weighted over several bones. A linked mesh shares the
// geometry of a parent mesh and shows its own region.
#include <cstdint>
#include <string>
#include <vector>

#include "skeleton/core/Color.h"
#include "skeleton/core/VertexAttachment.h"

namespace skel {

struct AtlasRegion;

class MeshAttachment : public VertexAttachment {
public:
    explicit MeshAttachment(std::string name) : VertexAttachment(std::move(name), AttachmentType::Mesh) {}

    // Maps the picture-space coordinates onto the region's place in its page.
    void updateUVs();
    // Takes over the parent's geometry (linked meshes).
    void setParentMesh(const MeshAttachment& parent);
    void* getRendererObject() const;

    std::string path;
    Color color;
    std::vector<float> regionUVs; // per vertex u, v in the original picture (0 … 1, v downwards)
    std::vector<float> uvs;       // per vertex u, v in the page
    std::vector<uint16_t> triangles;
    int hullLength = 0;
    float width = 0, height = 0;
    const AtlasRegion* region = nullptr;
};

} // namespace skel
