#pragma once
// Cuts triangles by a clipping attachment's polygon: the drawing adapters feed every triangle of
// the slots a clipping attachment covers through it and draw what comes out. Pure geometry: no
// textures, no drawing.
#include <cstddef>
#include <cstdint>
#include <span>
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
    std::span<const float> vertices() const { return {outVertices_.data(), outVertexCount_ * 2}; }
    std::span<const float> uvs() const { return {outUVs_.data(), outVertexCount_ * 2}; }
    std::span<const uint16_t> indices() const { return {outIndices_.data(), outIndexCount_}; }

private:
    // The clip polygon split into convex pieces, each counter-clockwise.
    void makeConvexPieces();

    // Room for `vertices` more output vertices and `indices` more indices. The buffers only grow
    // (the counts below say how much of them is the result), so writes need no checks of their own.
    void reserveOutput(size_t vertices, size_t indices) {
        if (outVertices_.size() < (outVertexCount_ + vertices) * 2 || outIndices_.size() < outIndexCount_ + indices)
            growOutput(vertices, indices);
    }
    void growOutput(size_t vertices, size_t indices);

    const ClippingAttachment* clip_ = nullptr;
    std::vector<float> polygon_;
    std::vector<float> piecePoints_;   // the pieces' corners, x and y, one piece after another
    std::vector<size_t> pieceStart_;   // first float of each piece in piecePoints_ (and one past the last)
    std::vector<size_t> ears_;         // scratch of the ear clipping
    std::vector<float> bounds_; // per piece: min x, min y, max x, max y
    std::vector<float> edges_;       // per edge a, b, c
    std::vector<size_t> edgeStart_;  // first edge of each piece (and one past the last)
    std::vector<uint32_t> masks_;    // per piece and vertex: the edges it lies outside of
    std::vector<int32_t> remap_;     // input vertex -> output vertex (-1: not emitted)
    std::vector<float> outVertices_, outUVs_;
    std::vector<uint16_t> outIndices_;
    size_t outVertexCount_ = 0, outIndexCount_ = 0; // what of the buffers above is the result
};

} // namespace skel
