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

bool SkeletonClipping::clipTriangle(const float* tri, const float* piece, size_t pieceCount) {
    // Sutherland-Hodgman: the triangle cut by each edge of the convex piece in turn.
    poly_.assign(tri, tri + 6);
    for (size_t e = 0; e < pieceCount && !poly_.empty(); ++e) {
        float ex0 = piece[e * 2], ey0 = piece[e * 2 + 1];
        float ex1 = piece[(e + 1) % pieceCount * 2], ey1 = piece[(e + 1) % pieceCount * 2 + 1];
        scratch_.clear();
        size_t n = poly_.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            float x0 = poly_[i * 2], y0 = poly_[i * 2 + 1];
            float x1 = poly_[(i + 1) % n * 2], y1 = poly_[(i + 1) % n * 2 + 1];
            float s0 = cross(ex0, ey0, ex1, ey1, x0, y0), s1 = cross(ex0, ey0, ex1, ey1, x1, y1);
            if (s0 >= 0) scratch_.insert(scratch_.end(), {x0, y0});
            if ((s0 >= 0) != (s1 >= 0)) {
                float t = s0 / (s0 - s1);
                scratch_.insert(scratch_.end(), {x0 + (x1 - x0) * t, y0 + (y1 - y0) * t});
            }
        }
        poly_.swap(scratch_);
    }
    return poly_.size() >= 6;
}

void SkeletonClipping::clipTriangles(const float* positions, const float* uvs, const uint16_t* indices,
                                     size_t indexCount) {
    outVertices_.clear();
    outUVs_.clear();
    outIndices_.clear();
    constexpr size_t kMaxVertices = 65535;
    for (size_t t = 0; t + 2 < indexCount; t += 3) {
        const uint16_t i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
        float tri[6] = {positions[i0 * 2], positions[i0 * 2 + 1], positions[i1 * 2], positions[i1 * 2 + 1],
                        positions[i2 * 2], positions[i2 * 2 + 1]};
        float area = cross(tri[0], tri[1], tri[2], tri[3], tri[4], tri[5]);
        if (area < 0) {
            // Clip with a counter-clockwise copy; the output keeps the original corner mapping via
            // barycentric weights, so orientation does not matter for UVs.
            std::swap(tri[2], tri[4]);
            std::swap(tri[3], tri[5]);
        }
        float minX = std::min({tri[0], tri[2], tri[4]}), maxX = std::max({tri[0], tri[2], tri[4]});
        float minY = std::min({tri[1], tri[3], tri[5]}), maxY = std::max({tri[1], tri[3], tri[5]});
        // Barycentric weights against the triangle as given, for UVs of new points.
        float ax = positions[i0 * 2], ay = positions[i0 * 2 + 1];
        float bx = positions[i1 * 2], by = positions[i1 * 2 + 1];
        float cx = positions[i2 * 2], cy = positions[i2 * 2 + 1];
        float det = (by - cy) * (ax - cx) + (cx - bx) * (ay - cy);
        auto emit = [&](const float* pts, size_t count) {
            if (outVertices_.size() / 2 + count > kMaxVertices) return;
            auto base = static_cast<uint16_t>(outVertices_.size() / 2);
            for (size_t k = 0; k < count; ++k) {
                float x = pts[k * 2], y = pts[k * 2 + 1];
                float w0 = det != 0 ? ((by - cy) * (x - cx) + (cx - bx) * (y - cy)) / det : 1;
                float w1 = det != 0 ? ((cy - ay) * (x - cx) + (ax - cx) * (y - cy)) / det : 0;
                float w2 = 1 - w0 - w1;
                outVertices_.insert(outVertices_.end(), {x, y});
                outUVs_.insert(outUVs_.end(), {uvs[i0 * 2] * w0 + uvs[i1 * 2] * w1 + uvs[i2 * 2] * w2,
                                               uvs[i0 * 2 + 1] * w0 + uvs[i1 * 2 + 1] * w1 + uvs[i2 * 2 + 1] * w2});
            }
            for (size_t k = 1; k + 1 < count; ++k)
                outIndices_.insert(outIndices_.end(), {base, static_cast<uint16_t>(base + k),
                                                       static_cast<uint16_t>(base + k + 1)});
        };
        for (size_t p = 0; p < pieces_.size(); ++p) {
            const float* b = &bounds_[p * 4];
            if (maxX < b[0] || minX > b[2] || maxY < b[1] || minY > b[3]) continue;
            const std::vector<float>& piece = pieces_[p];
            size_t pc = piece.size() / 2;
            // Wholly inside: the triangle passes as it is.
            bool inside = true;
            for (int k = 0; k < 3 && inside; ++k)
                for (size_t e = 0; e < pc; ++e)
                    if (cross(piece[e * 2], piece[e * 2 + 1], piece[(e + 1) % pc * 2], piece[(e + 1) % pc * 2 + 1],
                              tri[k * 2], tri[k * 2 + 1]) < 0) {
                        inside = false;
                        break;
                    }
            if (inside) {
                emit(tri, 3);
                continue;
            }
            if (clipTriangle(tri, piece.data(), pc)) emit(poly_.data(), poly_.size() / 2);
        }
    }
}

} // namespace skel
