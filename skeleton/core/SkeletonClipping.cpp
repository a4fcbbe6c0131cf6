#include "skeleton/core/SkeletonClipping.h"

#include <algorithm>
#include <cmath>

#include "skeleton/core/ClippingAttachment.h"
#include "skeleton/core/Slot.h"
#include "skeleton/core/SlotData.h"

namespace skel {

namespace {

float cross(float ax, float ay, float bx, float by, float cx, float cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

float signedArea(const std::vector<float>& p) {
    float a = 0;
    size_t n = p.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++) a += p[j * 2] * p[i * 2 + 1] - p[i * 2] * p[j * 2 + 1];
    return a / 2;
}

bool isConvex(const std::vector<float>& p) {
    size_t n = p.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n, k = (i + 2) % n;
        if (cross(p[i * 2], p[i * 2 + 1], p[j * 2], p[j * 2 + 1], p[k * 2], p[k * 2 + 1]) < 0) return false;
    }
    return true;
}

bool insideTriangle(float px, float py, const float* a, const float* b, const float* c) {
    return cross(a[0], a[1], b[0], b[1], px, py) >= 0 && cross(b[0], b[1], c[0], c[1], px, py) >= 0 &&
           cross(c[0], c[1], a[0], a[1], px, py) >= 0;
}

} // namespace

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

void SkeletonClipping::endAt(const Slot& slot) {
    if (clip_ && clip_->endSlot == &slot.getData()) end();
}

void SkeletonClipping::end() {
    clip_ = nullptr;
    pieces_.clear();
}

void SkeletonClipping::makeConvexPieces() {
    pieces_.clear();
    if (isConvex(polygon_)) {
        pieces_.push_back(polygon_);
    } else {
        // Ear clipping: a simple polygon falls apart into triangles (convex by nature).
        std::vector<size_t> left;
        size_t n = polygon_.size() / 2;
        for (size_t i = 0; i < n; ++i) left.push_back(i);
        const float* p = polygon_.data();
        size_t guard = 0;
        while (left.size() > 3 && guard++ < n * n) {
            bool cut = false;
            for (size_t i = 0; i < left.size(); ++i) {
                size_t a = left[(i + left.size() - 1) % left.size()], b = left[i], c = left[(i + 1) % left.size()];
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
                pieces_.push_back({p[a * 2], p[a * 2 + 1], p[b * 2], p[b * 2 + 1], p[c * 2], p[c * 2 + 1]});
                left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
                cut = true;
                break;
            }
            if (!cut) break; // not a simple polygon: keep what was cut
        }
        if (left.size() == 3 &&
            cross(p[left[0] * 2], p[left[0] * 2 + 1], p[left[1] * 2], p[left[1] * 2 + 1], p[left[2] * 2],
                  p[left[2] * 2 + 1]) > 0)
            pieces_.push_back({p[left[0] * 2], p[left[0] * 2 + 1], p[left[1] * 2], p[left[1] * 2 + 1],
                               p[left[2] * 2], p[left[2] * 2 + 1]});
    }
    // Per piece its edges as line equations: a x + b y + c >= 0 inside (counter-clockwise).
    edges_.clear();
    edgeStart_.assign(1, 0);
    for (auto& piece : pieces_) {
        size_t n = piece.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            float x0 = piece[i * 2], y0 = piece[i * 2 + 1];
            float x1 = piece[(i + 1) % n * 2], y1 = piece[(i + 1) % n * 2 + 1];
            float dx = x1 - x0, dy = y1 - y0;
            edges_.insert(edges_.end(), {-dy, dx, dy * x0 - dx * y0});
        }
        edgeStart_.push_back(edges_.size() / 3);
    }
    bounds_.clear();
    for (auto& piece : pieces_) {
        float minX = piece[0], minY = piece[1], maxX = minX, maxY = minY;
        for (size_t i = 2; i + 1 < piece.size(); i += 2) {
            minX = std::min(minX, piece[i]);
            maxX = std::max(maxX, piece[i]);
            minY = std::min(minY, piece[i + 1]);
            maxY = std::max(maxY, piece[i + 1]);
        }
        bounds_.insert(bounds_.end(), {minX, minY, maxX, maxY});
    }
}

void SkeletonClipping::clipTriangles(const float* positions, const float* uvs, size_t vertexCount,
                                     const uint16_t* indices, size_t indexCount) {
    outVertices_.clear();
    outUVs_.clear();
    outIndices_.clear();
    constexpr size_t kMaxVertices = 65535;
    constexpr int kMaxPoly = 64;
    float bufA[kMaxPoly * 2], bufB[kMaxPoly * 2];
    outVertices_.reserve(indexCount * 2);
    outUVs_.reserve(indexCount * 2);
    outIndices_.reserve(indexCount);
    // Which edges each vertex lies outside of, per piece (pieces of up to 32 edges): a triangle
    // then needs no work when its corners are all inside, or all outside one edge.
    masks_.assign(vertexCount * pieces_.size(), 0);
    for (size_t p = 0; p < pieces_.size(); ++p) {
        const float* eq = edges_.data() + edgeStart_[p] * 3;
        size_t edgeCount = edgeStart_[p + 1] - edgeStart_[p];
        if (edgeCount > 32) continue;
        uint32_t* m = &masks_[p * vertexCount];
        for (size_t e = 0; e < edgeCount; ++e) {
            const float a = eq[e * 3], b = eq[e * 3 + 1], k = eq[e * 3 + 2];
            for (size_t v = 0; v < vertexCount; ++v)
                m[v] |= static_cast<uint32_t>(a * positions[v * 2] + b * positions[v * 2 + 1] + k < 0) << e;
        }
    }
    // Corners of triangles that pass whole are shared, not copied per triangle.
    remap_.assign(vertexCount, -1);
    for (size_t t = 0; t + 2 < indexCount; t += 3) {
        const uint16_t i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) continue;
        float tri[6] = {positions[i0 * 2], positions[i0 * 2 + 1], positions[i1 * 2], positions[i1 * 2 + 1],
                        positions[i2 * 2], positions[i2 * 2 + 1]};
        // Barycentric weights against the triangle as given, for the UVs of new points.
        float ax = tri[0], ay = tri[1], bx = tri[2], by = tri[3], cx = tri[4], cy = tri[5];
        float det = (by - cy) * (ax - cx) + (cx - bx) * (ay - cy);
        auto emitOriginal = [&]() {
            if (outVertices_.size() / 2 + 3 > kMaxVertices) return;
            for (uint16_t i : {i0, i1, i2}) {
                if (remap_[i] < 0) {
                    remap_[i] = static_cast<int32_t>(outVertices_.size() / 2);
                    outVertices_.push_back(positions[i * 2]);
                    outVertices_.push_back(positions[i * 2 + 1]);
                    outUVs_.push_back(uvs[i * 2]);
                    outUVs_.push_back(uvs[i * 2 + 1]);
                }
                outIndices_.push_back(static_cast<uint16_t>(remap_[i]));
            }
        };
        // A clipped polygon: new corners, UVs from their barycentric weights, a fan of triangles.
        auto emit = [&](const float* pts, int count) {
            if (outVertices_.size() / 2 + static_cast<size_t>(count) > kMaxVertices) return;
            auto base = static_cast<uint16_t>(outVertices_.size() / 2);
            float invDet = det != 0 ? 1 / det : 0;
            float u0 = uvs[i0 * 2], v0 = uvs[i0 * 2 + 1], u1 = uvs[i1 * 2], v1 = uvs[i1 * 2 + 1];
            float u2 = uvs[i2 * 2], v2 = uvs[i2 * 2 + 1];
            for (int k = 0; k < count; ++k) {
                float x = pts[k * 2], y = pts[k * 2 + 1];
                float w0 = ((by - cy) * (x - cx) + (cx - bx) * (y - cy)) * invDet;
                float w1 = ((cy - ay) * (x - cx) + (ax - cx) * (y - cy)) * invDet;
                if (det == 0) { w0 = 1; w1 = 0; }
                float w2 = 1 - w0 - w1;
                outVertices_.push_back(x);
                outVertices_.push_back(y);
                outUVs_.push_back(u0 * w0 + u1 * w1 + u2 * w2);
                outUVs_.push_back(v0 * w0 + v1 * w1 + v2 * w2);
            }
            for (int k = 1; k + 1 < count; ++k) {
                outIndices_.push_back(base);
                outIndices_.push_back(static_cast<uint16_t>(base + k));
                outIndices_.push_back(static_cast<uint16_t>(base + k + 1));
            }
        };
        for (size_t p = 0; p < pieces_.size(); ++p) {
            const float* eq = edges_.data() + edgeStart_[p] * 3;
            int edgeCount = static_cast<int>(edgeStart_[p + 1] - edgeStart_[p]);
            // Wholly inside every edge: the triangle passes as it is; wholly outside one: it goes.
            bool inside = true, outside = false;
            uint32_t crossing = ~0u; // the edges the triangle straddles
            if (edgeCount <= 32) {
                const uint32_t* m = &masks_[p * vertexCount];
                uint32_t m0 = m[i0], m1 = m[i1], m2 = m[i2];
                crossing = m0 | m1 | m2;
                inside = crossing == 0;
                outside = (m0 & m1 & m2) != 0;
            } else {
                const float* b = &bounds_[p * 4];
                float minX = std::min({ax, bx, cx}), maxX = std::max({ax, bx, cx});
                float minY = std::min({ay, by, cy}), maxY = std::max({ay, by, cy});
                if (maxX < b[0] || minX > b[2] || maxY < b[1] || minY > b[3]) continue;
                for (int e = 0; e < edgeCount && !outside; ++e) {
                    const float* q = eq + e * 3;
                    float d0 = q[0] * tri[0] + q[1] * tri[1] + q[2];
                    float d1 = q[0] * tri[2] + q[1] * tri[3] + q[2];
                    float d2 = q[0] * tri[4] + q[1] * tri[5] + q[2];
                    if (d0 < 0 || d1 < 0 || d2 < 0) inside = false;
                    if (d0 < 0 && d1 < 0 && d2 < 0) outside = true;
                }
            }
            if (outside) continue;
            if (inside) {
                emitOriginal();
                continue;
            }
            // Sutherland-Hodgman: the triangle cut by each edge of the convex piece in turn.
            float* in = bufA;
            float* out = bufB;
            std::copy(tri, tri + 6, in);
            int n = 3;
            for (int e = 0; e < edgeCount && n >= 3; ++e) {
                if (e < 32 && !(crossing & (1u << e))) continue; // all corners inside this edge
                const float* q = eq + e * 3;
                int m = 0;
                float x0 = in[(n - 1) * 2], y0 = in[(n - 1) * 2 + 1];
                float s0 = q[0] * x0 + q[1] * y0 + q[2];
                for (int i = 0; i < n && m + 2 <= kMaxPoly; ++i) {
                    float x1 = in[i * 2], y1 = in[i * 2 + 1];
                    float s1 = q[0] * x1 + q[1] * y1 + q[2];
                    if ((s0 >= 0) != (s1 >= 0)) {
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
                std::swap(in, out);
                n = m;
            }
            if (n >= 3) emit(in, n);
        }
    }
}

} // namespace skel
