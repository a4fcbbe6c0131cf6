#pragma once
// Cuts triangles by a clipping attachment's polygon: the drawing adapters feed every triangle of
// the slots a clipping attachment covers through it and draw what comes out. Pure geometry: no
// textures, no drawing.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace skel {

class ClippingAttachment;
class Slot;

class SkeletonClipping {
public:
    // Starts clipping with the attachment's polygon as posed in `slot`. Returns false (and clips
    // nothing) for a polygon of fewer than three points.
    bool start(const Slot& slot, const ClippingAttachment& clip);
    // Ends clipping when `slot` is the clip's end slot.
    void endAt(const Slot& slot);
    void end();
    bool isClipping() const { return clip_ != nullptr; }

    // Clips triangles (vertex positions x, y and UVs u, v, indexed by `indices`) and leaves the
    // result in vertices(), uvs() and indices().
    void clipTriangles(const float* positions, const float* uvs, const uint16_t* indices, size_t indexCount);
    const std::vector<float>& vertices() const { return outVertices_; }
    const std::vector<float>& uvs() const { return outUVs_; }
    const std::vector<uint16_t>& indices() const { return outIndices_; }

private:
    // The clip polygon split into convex pieces, each counter-clockwise.
    void makeConvexPieces();
    // Clips one triangle by one convex piece; the result (a convex polygon) is in poly_.
    bool clipTriangle(const float* tri, const float* piece, size_t pieceCount);

    const ClippingAttachment* clip_ = nullptr;
    std::vector<float> polygon_;
    std::vector<std::vector<float>> pieces_;
    std::vector<float> bounds_; // per piece: min x, min y, max x, max y
    std::vector<float> poly_, scratch_;
    std::vector<float> outVertices_, outUVs_;
    std::vector<uint16_t> outIndices_;
};

} // namespace skel
