#pragma once
// A textured triangle mesh, optionally weighted over several bones. A linked mesh shares the
// geometry of a parent mesh and shows its own region.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "skeleton/core/Color.h"
#include "skeleton/core/Sequence.h"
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
    void* getRendererObject(int frame = 0) const;
    // Page coordinates for a sequence frame (see Sequence::frameFor); `uvs` without a sequence.
    const std::vector<float>& getUVs(int frame = 0) const {
        return sequence && !frameUVs_.empty() ? frameUVs_[frame] : uvs;
    }

    std::string path;
    Color color;
    std::vector<float> regionUVs; // per vertex u, v in the original picture (0 … 1, v downwards)
    std::vector<float> uvs;       // per vertex u, v in the page
    std::vector<uint16_t> triangles;
    int hullLength = 0;
    float width = 0, height = 0;
    const AtlasRegion* region = nullptr;
    // Frames shown one after another in place of the region; null for a plain mesh.
    std::unique_ptr<Sequence> sequence;

private:
    std::vector<std::vector<float>> frameUVs_;
};

} // namespace skel
