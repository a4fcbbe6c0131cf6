/*
 * Cuts textured triangles to the shape of a clipping polygon. start takes the polygon in world
 * space, makes it counter-clockwise and splits it into convex pieces with edge equations;
 * clipTriangles then tests triangles against each piece and collects what lies inside, with
 * matching UVs and indices; endAt or end closes the clip. The pieces stay fixed from start on, so
 * later bone movement does not reach them. Each clipTriangles call replaces the output of the one
 * before, so it has to be used first.
 */
#include "skeleton/core/SkeletonClipping.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "skeleton/core/ClippingAttachment.h"
#include "skeleton/core/Slot.h"
#include "skeleton/core/SlotData.h"

namespace skel {

namespace {

// Twice the signed area of triangle abc: positive when c lies left of the line from a to b. For
// (0,0), (1,0), (0,1) it is 1.
float cross(float ax, float ay, float bx, float by, float cx, float cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// The shoelace sum over the polygon's edges, with j trailing i so that the closing edge is counted
// too. Positive means counter-clockwise: a unit square listed that way gives 1.
float signedArea(const std::vector<float>& p) {
    float a = 0;
    size_t n = p.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++) a += p[j * 2] * p[i * 2 + 1] - p[i * 2] * p[j * 2 + 1];
    return a / 2;
}

// Looks for a right turn, so it depends on the points being counter-clockwise already. Corners on
// a straight line give 0 and are accepted.
bool isConvex(const std::vector<float>& p) {
    size_t n = p.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n, k = (i + 2) % n;
        if (cross(p[i * 2], p[i * 2 + 1], p[j * 2], p[j * 2 + 1], p[k * 2], p[k * 2 + 1]) < 0) return false;
    }
    return true;
}

// Needs a counter-clockwise triangle. Points on its border count as inside, so a vertex that
// merely touches an ear also blocks it.
bool insideTriangle(float px, float py, const float* a, const float* b, const float* c) {
    return cross(a[0], a[1], b[0], b[1], px, py) >= 0 && cross(b[0], b[1], c[0], c[1], px, py) >= 0 &&
           cross(c[0], c[1], a[0], a[1], px, py) >= 0;
}

} // namespace

// Only one clip is open at a time: a second start returns false and leaves the first in force.
// Fewer than three points (six floats) are refused as well, before any state changes. The
// attachment is kept by pointer until end.
bool SkeletonClipping::start(const Slot& slot, const ClippingAttachment& clip) {
    if (clip_) return false;
    int n = clip.getWorldVerticesLength();
    if (n < 6) return false;
    polygon_.resize(static_cast<size_t>(n));
    clip.computeWorldVertices(slot, polygon_.data());
    if (signedArea(polygon_) < 0) {
        // Counter-clockwise from here on.
        for (size_t i = 0, j = polygon_.size() / 2 - 1; i < j; ++i, --j) {
            std::swap(polygon_[i * 2], polygon_[j * 2]);
            std::swap(polygon_[i * 2 + 1], polygon_[j * 2 + 1]);
        }
    }
    clip_ = &clip;
    makeConvexPieces();
    return true;
}

// Meant to be called as slots are passed; it closes the clip only at the slot the clip names as
// its end. A clip without an end slot never matches here and needs end.
void SkeletonClipping::endAt(const Slot& slot) {
    if (clip_ && clip_->endSlot == &slot.getData()) end();
}

void SkeletonClipping::end() {
    clip_ = nullptr;
    // With no pieces left, clipTriangles gives empty output, not the input unchanged.
    pieceStart_.clear();
}

void SkeletonClipping::makeConvexPieces() {
    piecePoints_.clear();
    // Start offsets count floats and have one entry more than there are pieces: two triangles give
    // {0, 6, 12}. The end of a piece is the start of the next.
    pieceStart_.assign(1, 0);
    auto addPiece = [&](std::initializer_list<float> points) {
        piecePoints_.insert(piecePoints_.end(), points);
        pieceStart_.push_back(piecePoints_.size());
    };
    if (isConvex(polygon_)) {
        piecePoints_.assign(polygon_.begin(), polygon_.end());
        pieceStart_.push_back(piecePoints_.size());
    } else {
        // Ear clipping: a simple polygon falls apart into triangles (convex by nature).
        std::vector<size_t>& left = ears_;
        left.clear();
        size_t n = polygon_.size() / 2;
        for (size_t i = 0; i < n; ++i) left.push_back(i);
        const float* p = polygon_.data();
        size_t guard = 0;
        // Each round removes one corner or stops, so n corners give up to n - 2 triangles,
        // counting the last one below.
        while (left.size() > 3 && guard++ < n * n) {
            bool cut = false;
            for (size_t i = 0; i < left.size(); ++i) {
                // Adding the size before subtracting 1 keeps the unsigned index from wrapping
                // below zero at i = 0.
                size_t a = left[(i + left.size() - 1) % left.size()], b = left[i], c = left[(i + 1) % left.size()];
                // A reflex or flat corner cannot be an ear.
                if (cross(p[a * 2], p[a * 2 + 1], p[b * 2], p[b * 2 + 1], p[c * 2], p[c * 2 + 1]) <= 0) continue;
                bool ear = true;
                for (size_t k : left) {
                    if (k == a || k == b || k == c) continue;
                    if (insideTriangle(p[k * 2], p[k * 2 + 1], p + a * 2, p + b * 2, p + c * 2)) {
                        ear = false;
                        break;
                    }
                }
                if (!ear) continue;
                addPiece({p[a * 2], p[a * 2 + 1], p[b * 2], p[b * 2 + 1], p[c * 2], p[c * 2 + 1]});
                // Only the tip goes; a and c become neighbours and their joining line is a new
                // edge of the rest.
                left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
                cut = true;
                break;
            }
            if (!cut) break; // not a simple polygon: keep what was cut
        }
        // The last three corners form a piece only if they enclose some area.
        if (left.size() == 3 &&
            cross(p[left[0] * 2], p[left[0] * 2 + 1], p[left[1] * 2], p[left[1] * 2 + 1], p[left[2] * 2],
                  p[left[2] * 2 + 1]) > 0)
            addPiece({p[left[0] * 2], p[left[0] * 2 + 1], p[left[1] * 2], p[left[1] * 2 + 1], p[left[2] * 2],
                      p[left[2] * 2 + 1]});
    }
    size_t pieceCount = pieceStart_.size() - 1;
    // Per piece its edges as line equations: a x + b y + c >= 0 inside (counter-clockwise).
    edges_.clear();
    edgeStart_.assign(1, 0);
    for (size_t q = 0; q < pieceCount; ++q) {
        const float* piece = piecePoints_.data() + pieceStart_[q];
        size_t n = (pieceStart_[q + 1] - pieceStart_[q]) / 2;
        for (size_t i = 0; i < n; ++i) {
            float x0 = piece[i * 2], y0 = piece[i * 2 + 1];
            float x1 = piece[(i + 1) % n * 2], y1 = piece[(i + 1) % n * 2 + 1];
            float dx = x1 - x0, dy = y1 - y0;
            // Edge (0,0) to (2,0) gives {0, 2, 0}: point (1,3) yields 6, inside, and (1,-1) yields
            // -2, outside. The values are not scaled to distances; only their signs and ratios are
            // used.
            edges_.insert(edges_.end(), {-dy, dx, dy * x0 - dx * y0});
        }
        edgeStart_.push_back(edges_.size() / 3);
    }
    // clipTriangles consults these boxes only for pieces of more than 32 edges, where no masks
    // exist.
    bounds_.clear();
    for (size_t q = 0; q < pieceCount; ++q) {
        const float* piece = piecePoints_.data() + pieceStart_[q];
        size_t size = pieceStart_[q + 1] - pieceStart_[q];
        float minX = piece[0], minY = piece[1], maxX = minX, maxY = minY;
        for (size_t i = 2; i + 1 < size; i += 2) {
            minX = std::min(minX, piece[i]);
            maxX = std::max(maxX, piece[i]);
            minY = std::min(minY, piece[i + 1]);
            maxY = std::max(maxY, piece[i + 1]);
        }
        bounds_.insert(bounds_.end(), {minX, minY, maxX, maxY});
    }
}

// Makes room for that many more vertices and indices beyond the current counts. Growing to at
// least double keeps repeated small requests from reallocating each time.
void SkeletonClipping::growOutput(size_t vertices, size_t indices) {
    size_t floats = (outVertexCount_ + vertices) * 2;
    if (outVertices_.size() < floats) {
        floats = std::max(floats, outVertices_.size() * 2);
        outVertices_.resize(floats);
        outUVs_.resize(floats);
    }
    size_t needed = outIndexCount_ + indices;
    if (outIndices_.size() < needed) outIndices_.resize(std::max(needed, outIndices_.size() * 2));
}

void SkeletonClipping::clipTriangles(const float* positions, const float* uvs, size_t vertexCount,
                                     const uint16_t* indices, size_t indexCount) {
    // Indices are 16 bits wide, so a polygon or triangle that would take the output past this
    // count is left out.
    constexpr size_t kMaxVertices = 65535;
    // Cutting a convex polygon by a line adds at most one corner, so a triangle cut by e edges has
    // at most 3 + e.
    constexpr int kMaxPoly = 64;
    float bufA[kMaxPoly * 2], bufB[kMaxPoly * 2];
    outVertexCount_ = 0;
    outIndexCount_ = 0;
    reserveOutput(indexCount, indexCount);
    const size_t pieceCount = pieceStart_.empty() ? 0 : pieceStart_.size() - 1;
    const size_t* edgeStart = edgeStart_.data();
    const float* edges = edges_.data();
    // Which edges each vertex lies outside of, per piece (pieces of up to 32 edges): a triangle
    // then needs no work when its corners are all inside, or all outside one edge.
    masks_.assign(vertexCount * pieceCount, 0);
    for (size_t p = 0; p < pieceCount; ++p) {
        const float* eq = edges + edgeStart[p] * 3;
        size_t edgeCount = edgeStart[p + 1] - edgeStart[p];
        // The masks of such a piece stay 0 and are not read; its triangles are tested edge by edge
        // below.
        if (edgeCount > 32) continue;
        uint32_t* m = &masks_[p * vertexCount];
        for (size_t e = 0; e < edgeCount; ++e) {
            const float a = eq[e * 3], b = eq[e * 3 + 1], k = eq[e * 3 + 2];
            // A point exactly on an edge gives 0 and counts as inside, matching the >= 0 test in
            // cutBy.
            for (size_t v = 0; v < vertexCount; ++v)
                m[v] |= static_cast<uint32_t>(a * positions[v * 2] + b * positions[v * 2 + 1] + k < 0) << e;
        }
    }
    const uint32_t* masks = masks_.data();
    // Corners of triangles that pass whole are shared, not copied per triangle.
    remap_.assign(vertexCount, -1);
    int32_t* remap = remap_.data();
    // The output so far, kept in locals while clipping; the buffers only move when they grow.
    size_t nv = 0, ni = 0;
    float* ov = outVertices_.data();
    float* ou = outUVs_.data();
    uint16_t* oi = outIndices_.data();
    // growOutput works from the member counts, so the local ones are written back first. Resizing
    // may move the buffers, hence the pointers are fetched again; a pointer taken before this call
    // must not be used after it.
    auto reserve = [&](size_t vertices, size_t indexes) {
        if (outVertices_.size() >= (nv + vertices) * 2 && outIndices_.size() >= ni + indexes) return;
        outVertexCount_ = nv;
        outIndexCount_ = ni;
        growOutput(vertices, indexes);
        ov = outVertices_.data();
        ou = outUVs_.data();
        oi = outIndices_.data();
    };
    for (size_t t = 0; t + 2 < indexCount; t += 3) {
        const uint16_t i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
        // A triangle with an index beyond the vertices is dropped, and so are one or two leftover
        // indices at the end.
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) continue;
        auto emitOriginal = [&]() {
            if (nv + 3 > kMaxVertices) return;
            reserve(3, 3);
            for (uint16_t i : {i0, i1, i2}) {
                if (remap[i] < 0) {
                    size_t o = nv++;
                    remap[i] = static_cast<int32_t>(o);
                    ov[o * 2] = positions[i * 2];
                    ov[o * 2 + 1] = positions[i * 2 + 1];
                    ou[o * 2] = uvs[i * 2];
                    ou[o * 2 + 1] = uvs[i * 2 + 1];
                }
                oi[ni++] = static_cast<uint16_t>(remap[i]);
            }
        };
        // A clipped polygon: new corners, UVs from their barycentric weights against the
        // triangle as given, a fan of triangles.
        auto emit = [&](const float* pts, int count) {
            if (nv + static_cast<size_t>(count) > kMaxVertices) return;
            reserve(static_cast<size_t>(count), static_cast<size_t>(count - 2) * 3);
            auto base = static_cast<uint16_t>(nv);
            float ax = positions[i0 * 2], ay = positions[i0 * 2 + 1], bx = positions[i1 * 2],
                  by = positions[i1 * 2 + 1], cx = positions[i2 * 2], cy = positions[i2 * 2 + 1];
            // Twice the triangle's signed area. For (0,0), (1,0), (0,1) it is 1, and the point
            // (0.5,0) gets weights 0.5, 0.5 and 0, halfway between the first two UVs.
            float det = (by - cy) * (ax - cx) + (cx - bx) * (ay - cy);
            float invDet = det != 0 ? 1 / det : 0;
            float u0 = uvs[i0 * 2], v0 = uvs[i0 * 2 + 1], u1 = uvs[i1 * 2], v1 = uvs[i1 * 2 + 1];
            float u2 = uvs[i2 * 2], v2 = uvs[i2 * 2 + 1];
            float* pv = ov + nv * 2;
            float* pu = ou + nv * 2;
            for (int k = 0; k < count; ++k) {
                float x = pts[k * 2], y = pts[k * 2 + 1];
                float w0 = ((by - cy) * (x - cx) + (cx - bx) * (y - cy)) * invDet;
                float w1 = ((cy - ay) * (x - cx) + (ax - cx) * (y - cy)) * invDet;
                // A triangle without area has no usable weights, so its points take the first
                // corner's UV.
                if (det == 0) { w0 = 1; w1 = 0; }
                float w2 = 1 - w0 - w1;
                pv[k * 2] = x;
                pv[k * 2 + 1] = y;
                pu[k * 2] = u0 * w0 + u1 * w1 + u2 * w2;
                pu[k * 2 + 1] = v0 * w0 + v1 * w1 + v2 * w2;
            }
            // Five points give the triangles 0-1-2, 0-2-3 and 0-3-4, which is the (count - 2) * 3
            // indices reserved. A fan works because the clipped polygon is convex.
            for (int k = 1; k + 1 < count; ++k) {
                oi[ni++] = base;
                oi[ni++] = static_cast<uint16_t>(base + k);
                oi[ni++] = static_cast<uint16_t>(base + k + 1);
            }
            nv += static_cast<size_t>(count);
        };
        // A triangle lying across several pieces is cut by each of them and leaves one part per
        // piece.
        for (size_t p = 0; p < pieceCount; ++p) {
            const float* eq = edges + edgeStart[p] * 3;
            int edgeCount = static_cast<int>(edgeStart[p + 1] - edgeStart[p]);
            // Wholly inside every edge: the triangle passes as it is; wholly outside one: it goes.
            bool inside = true, outside = false;
            uint32_t crossing = ~0u; // the edges the triangle straddles
            if (edgeCount <= 32) {
                const uint32_t* m = masks + p * vertexCount;
                uint32_t m0 = m[i0], m1 = m[i1], m2 = m[i2];
                // Masks 01, 01 and 11 share bit 0, so the triangle is wholly outside edge 0. Masks
                // 01, 00 and 10 share none but join to 11, so edges 0 and 1 have to cut it.
                crossing = m0 | m1 | m2;
                inside = crossing == 0;
                outside = (m0 & m1 & m2) != 0;
            } else {
                float ax = positions[i0 * 2], ay = positions[i0 * 2 + 1], bx = positions[i1 * 2],
                      by = positions[i1 * 2 + 1], cx = positions[i2 * 2], cy = positions[i2 * 2 + 1];
                const float* b = &bounds_[p * 4];
                float minX = std::min({ax, bx, cx}), maxX = std::max({ax, bx, cx});
                float minY = std::min({ay, by, cy}), maxY = std::max({ay, by, cy});
                // A box that misses the piece's box settles it without testing the many edges.
                if (maxX < b[0] || minX > b[2] || maxY < b[1] || minY > b[3]) continue;
                for (int e = 0; e < edgeCount && !outside; ++e) {
                    const float* q = eq + e * 3;
                    float d0 = q[0] * ax + q[1] * ay + q[2];
                    float d1 = q[0] * bx + q[1] * by + q[2];
                    float d2 = q[0] * cx + q[1] * cy + q[2];
                    if (d0 < 0 || d1 < 0 || d2 < 0) inside = false;
                    if (d0 < 0 && d1 < 0 && d2 < 0) outside = true;
                }
            }
            if (outside) continue;
            if (inside) {
                emitOriginal();
                continue;
            }
            // Sutherland-Hodgman: the triangle cut by each edge of the convex piece in turn (for
            // pieces of up to 32 edges only those it straddles: it is inside the others).
            float* in = bufA;
            float* out = bufB;
            in[0] = positions[i0 * 2];
            in[1] = positions[i0 * 2 + 1];
            in[2] = positions[i1 * 2];
            in[3] = positions[i1 * 2 + 1];
            in[4] = positions[i2 * 2];
            in[5] = positions[i2 * 2 + 1];
            int n = 3;
            auto cutBy = [&](const float* q) {
                int m = 0;
                // Starting from the last point makes the first round handle the closing edge.
                float x0 = in[(n - 1) * 2], y0 = in[(n - 1) * 2 + 1];
                float s0 = q[0] * x0 + q[1] * y0 + q[2];
                // One round can write two points, the crossing and the corner, so room for both is
                // required.
                for (int i = 0; i < n && m + 2 <= kMaxPoly; ++i) {
                    float x1 = in[i * 2], y1 = in[i * 2 + 1];
                    float s1 = q[0] * x1 + q[1] * y1 + q[2];
                    if ((s0 >= 0) != (s1 >= 0)) {
                        // The signs differ here, so the divisor is not 0. With s0 = 3 and s1 = -1,
                        // f is 0.75, three quarters of the way to the second point.
                        float f = s0 / (s0 - s1);
                        out[m * 2] = x0 + (x1 - x0) * f;
                        out[m * 2 + 1] = y0 + (y1 - y0) * f;
                        ++m;
                    }
                    if (s1 >= 0) {
                        out[m * 2] = x1;
                        out[m * 2 + 1] = y1;
                        ++m;
                    }
                    x0 = x1; y0 = y1; s0 = s1;
                }
                // The result becomes the input of the next cut, so after the last one it is found
                // in `in`.
                std::swap(in, out);
                n = m;
            };
            if (edgeCount <= 32) {
                // Takes the set bits from the lowest up, clearing one per round: 1010 cuts by edge
                // 1, then edge 3. It stops early once fewer than three points remain.
                for (uint32_t bits = crossing; bits && n >= 3; bits &= bits - 1) cutBy(eq + std::countr_zero(bits) * 3);
            } else {
                for (int e = 0; e < edgeCount && n >= 3; ++e) cutBy(eq + e * 3);
            }
            if (n >= 3) emit(in, n);
        }
    }
    // The buffers may be longer than the output; these counts say how much of them is valid.
    outVertexCount_ = nv;
    outIndexCount_ = ni;
}

} // namespace skel
