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

    // Clips triangles (vertexCount positions x, y and UVs u, v, indexed by `indices`) and leaves
    // the result in vertices(), uvs() and indices(). Triangles keep their order.
    void clipTriangles(const float* positions, const float* uvs, size_t vertexCount, const uint16_t* indices,
                       size_t indexCount);
    const std::vector<float>& vertices() const { return outVertices_; }
    const std::vector<float>& uvs() const { return outUVs_; }
    const std::vector<uint16_t>& indices() const { return outIndices_; }

private:
    // The clip polygon split into convex pieces, each counter-clockwise.
    void makeConvexPieces();

    const ClippingAttachment* clip_ = nullptr;
    std::vector<float> polygon_;
    std::vector<std::vector<float>> pieces_;
    std::vector<float> bounds_; // per piece: min x, min y, max x, max y
    std::vector<float> edges_;       // per edge a, b, c
    std::vector<size_t> edgeStart_;  // first edge of each piece (and one past the last)
    std::vector<uint32_t> masks_;    // per piece and vertex: the edges it lies outside of
    std::vector<int32_t> remap_;     // input vertex -> output vertex (-1: not emitted)
    std::vector<float> outVertices_, outUVs_;
    std::vector<uint16_t> outIndices_;
};

} // namespace skel
