#include "engine/render/sdl/StencilCoverage.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Texture2D.h"

namespace eng {

PixelRect PixelRect::intersect(const PixelRect& o) const {
    int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    int x1 = std::min(right(), o.right()), y1 = std::min(bottom(), o.bottom());
    if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect boundsOf(const std::vector<PixelRect>& rects) {
    bool any = false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const auto& r : rects) {
        if (r.empty()) continue;
        if (!any) {
            x0 = r.x, y0 = r.y, x1 = r.right(), y1 = r.bottom();
            any = true;
        } else {
            x0 = std::min(x0, r.x), y0 = std::min(y0, r.y);
            x1 = std::max(x1, r.right()), y1 = std::max(y1, r.bottom());
        }
    }
    return any ? PixelRect{x0, y0, x1 - x0, y1 - y0} : PixelRect{};
}

CoverageMap::CoverageMap(const PixelRect& area) : area_(area) {
    if (area_.empty()) area_.w = area_.h = 0;
    bits_.assign(static_cast<size_t>(area_.w) * static_cast<size_t>(area_.h), 0);
}

bool CoverageMap::at(int x, int y) const {
    if (x < area_.x || y < area_.y || x >= area_.right() || y >= area_.bottom()) return false;
    return bits_[static_cast<size_t>(y - area_.y) * area_.w + (x - area_.x)] != 0;
}

namespace {
inline float edge(float ax, float ay, float bx, float by, float px, float py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}
} // namespace

void CoverageMap::addTriangle(const MaskVertex& a, const MaskVertex& b0, const MaskVertex& c0,
                              const Texture2D* texture, float threshold, const PixelRect& clip) {
    const MaskVertex* b = &b0;
    const MaskVertex* c = &c0;
    float area = edge(a.x, a.y, b->x, b->y, c->x, c->y);
    if (!(std::fabs(area) > 1e-12f)) return; // degenerate (or NaN)
    if (area < 0) {
        std::swap(b, c);
        area = -area;
    }
    PixelRect limit = area_.intersect(clip);
    if (limit.empty()) return;
    // Bounds clamped to the limit before any conversion to int (coordinates may be huge).
    auto clampTo = [](float v, int lo, int hi) {
        return std::clamp(v, static_cast<float>(lo) - 1.0f, static_cast<float>(hi) + 1.0f);
    };
    float minX = clampTo(std::min({a.x, b->x, c->x}), limit.x, limit.right());
    float maxX = clampTo(std::max({a.x, b->x, c->x}), limit.x, limit.right());
    float minY = clampTo(std::min({a.y, b->y, c->y}), limit.y, limit.bottom());
    float maxY = clampTo(std::max({a.y, b->y, c->y}), limit.y, limit.bottom());
    if (!(minX <= maxX && minY <= maxY)) return; // NaN
    // Pixel x is covered when its centre x + 0.5 lies inside.
    int x0 = std::max(limit.x, static_cast<int>(std::ceil(minX - 0.5f)));
    int x1 = std::min(limit.right() - 1, static_cast<int>(std::floor(maxX - 0.5f)));
    int y0 = std::max(limit.y, static_cast<int>(std::ceil(minY - 0.5f)));
    int y1 = std::min(limit.bottom() - 1, static_cast<int>(std::floor(maxY - 0.5f)));
    if (x0 > x1 || y0 > y1) return;

    const bool geometryOnly = threshold >= 1.0f;
    const float limitAlpha = std::max(0.0f, threshold) * 255.0f;
    const uint8_t* px = texture ? texture->getPixels().data() : nullptr;
    const int tw = texture ? texture->getPixelsWide() : 0, th = texture ? texture->getPixelsHigh() : 0;
    const float inv = 1.0f / area;
    const float ftw = static_cast<float>(tw), fth = static_cast<float>(th);

    // Edge functions are linear in x along a row: E(x) = A * x + B. Each row's inside span is
    // solved directly, and the barycentric weights are stepped along it.
    struct Edge {
        float A, C, D; // E(x, y) = A * x + C * y + D
    };
    auto makeEdge = [](const MaskVertex& p, const MaskVertex& q) {
        // edge(p, q, x, y) = (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x)
        float A = -(q.y - p.y), C = q.x - p.x;
        return Edge{A, C, -A * p.x - C * p.y};
    };
    const Edge ea = makeEdge(*b, *c), eb = makeEdge(*c, a), ec = makeEdge(a, *b);

    for (int y = y0; y <= y1; ++y) {
        float py = static_cast<float>(y) + 0.5f;
        float lo = static_cast<float>(x0) + 0.5f, hi = static_cast<float>(x1) + 0.5f;
        for (const Edge* e : {&ea, &eb, &ec}) {
            float B = e->C * py + e->D;
            if (e->A > 0) lo = std::max(lo, -B / e->A);
            else if (e->A < 0) hi = std::min(hi, -B / e->A);
            else if (B < 0) hi = lo - 1;
        }
        if (!(lo <= hi)) continue;
        int sx = std::max(x0, static_cast<int>(std::ceil(lo - 0.5f)));
        int ex = std::min(x1, static_cast<int>(std::floor(hi - 0.5f)));
        if (sx > ex) continue;
        uint8_t* row = bits_.data() + static_cast<size_t>(y - area_.y) * area_.w - area_.x;
        if (geometryOnly) {
            std::fill(row + sx, row + ex + 1, uint8_t{1});
            continue;
        }
        float pxc = static_cast<float>(sx) + 0.5f;
        float wa = (ea.A * pxc + ea.C * py + ea.D) * inv, wb = (eb.A * pxc + eb.C * py + eb.D) * inv;
        float wc = 1.0f - wa - wb;
        float dwa = ea.A * inv, dwb = eb.A * inv, dwc = -dwa - dwb;
        for (int x = sx; x <= ex; ++x, wa += dwa, wb += dwb, wc += dwc) {
            if (row[x]) continue;
            float alpha = wa * a.alpha + wb * b->alpha + wc * c->alpha;
            if (px) {
                float u = wa * a.u + wb * b->u + wc * c->u;
                float v = wa * a.v + wb * b->v + wc * c->v;
                float fu = u * ftw, fv = v * fth; // written so NaN lands on texel 0
                int tx = fu > 0 ? (fu < ftw ? static_cast<int>(fu) : tw - 1) : 0;
                int ty = fv > 0 ? (fv < fth ? static_cast<int>(fv) : th - 1) : 0;
                alpha = alpha * px[(static_cast<size_t>(ty) * tw + tx) * 4 + 3] * (1.0f / 255.0f);
            }
            if (alpha > limitAlpha) row[x] = 1;
        }
    }
}

void CoverageMap::invert() {
    for (auto& b : bits_) b = b ? 0 : 1;
}

void CoverageMap::intersectWith(const std::vector<PixelRect>& rects) {
    std::vector<uint8_t> keep(bits_.size(), 0);
    for (const auto& r0 : rects) {
        PixelRect r = r0.intersect(area_);
        if (r.empty()) continue;
        for (int y = r.y; y < r.bottom(); ++y) {
            size_t base = static_cast<size_t>(y - area_.y) * area_.w;
            std::fill(keep.begin() + static_cast<std::ptrdiff_t>(base + (r.x - area_.x)),
                      keep.begin() + static_cast<std::ptrdiff_t>(base + (r.right() - area_.x)), 1);
        }
    }
    for (size_t i = 0; i < bits_.size(); ++i) bits_[i] &= keep[i];
}

std::vector<PixelRect> CoverageMap::toRects() const {
    std::vector<PixelRect> done;
    std::vector<PixelRect> open;  // rectangles that reached the previous row
    std::vector<PixelRect> runs, next;
    for (int y = 0; y < area_.h; ++y) {
        runs.clear();
        const uint8_t* row = bits_.data() + static_cast<size_t>(y) * area_.w;
        for (int x = 0; x < area_.w;) {
            if (!row[x]) {
                ++x;
                continue;
            }
            int s = x;
            while (x < area_.w && row[x]) ++x;
            runs.push_back({area_.x + s, area_.y + y, x - s, 1});
        }
        // Both lists are ordered by x: a run continues an open rectangle with the same span.
        next.clear();
        size_t oi = 0;
        for (const auto& r : runs) {
            while (oi < open.size() && open[oi].x < r.x) done.push_back(open[oi++]);
            if (oi < open.size() && open[oi].x == r.x && open[oi].w == r.w) {
                PixelRect grown = open[oi++];
                ++grown.h;
                next.push_back(grown);
            } else {
                next.push_back(r);
            }
        }
        while (oi < open.size()) done.push_back(open[oi++]);
        open.swap(next);
    }
    done.insert(done.end(), open.begin(), open.end());
    return done;
}

} // namespace eng

namespace eng {

namespace {

// A float cut to int the way SDL's software renderer does it (towards zero); far-off values are
// clamped first so the conversion stays defined.
int truncated(float v) { return static_cast<int>(std::clamp(v, -1e8f, 1e8f)); }

bool finite(const ContentVertex& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// A texture coordinate that the software renderer turns into texel n ((int)(u * size) == n).
float texelAt(int n, int size) { return n >= size ? 1.0f : (static_cast<float>(n) + 0.5f) / static_cast<float>(size); }

// The second corner's coordinate of a copied rectangle: (int)(u * size - start) == n - start.
float texelEnd(int n, int start, int size) {
    if (n >= start) return texelAt(n, size);
    return n <= 0 ? 0.0f : (static_cast<float>(n) - 0.5f) / static_cast<float>(size);
}

uint8_t colourByte(double c) { return static_cast<uint8_t>(std::clamp(std::lround(c), 0L, 255L)); }

bool sameColour(const ContentVertex& a, const ContentVertex& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// One axis of a scaled copy of texels [s0, s0 + sn) onto pixels [d0, d0 + dn), clipped to
// pixels [c0, c0 + cn) as SDL's scaled blit clips it: the source is moved by the clipped
// distance over the scale, then both are rounded. Gives the texels and pixels that remain.
void clipScaledAxis(int s0, int sn, int d0, int dn, int c0, int cn, int& fs0, int& fsn, int& fd0, int& fdn) {
    const double scale = static_cast<double>(dn) / sn;
    double src0 = s0, src1 = s0 + sn;
    double dst0 = d0 - c0, dst1 = dst0 + dn;
    if (dst0 < 0) {
        src0 -= dst0 / scale;
        dst0 = 0;
    }
    if (dst1 > cn) {
        src1 -= (dst1 - cn) / scale;
        dst1 = cn;
    }
    dst0 += c0, dst1 += c0;
    fs0 = static_cast<int>(std::round(src0));
    fsn = static_cast<int>(std::round(src1 - src0));
    fd0 = static_cast<int>(std::round(dst0));
    fdn = static_cast<int>(std::round(dst1 - dst0));
}

// The first pixel whose centre lies at or beyond v (clamped, so the conversion stays defined).
int pixelEdge(float v) {
    if (!(v == v)) return 0;
    return static_cast<int>(std::ceil(std::clamp(v, -1e8f, 1e8f) - 0.5f));
}

} // namespace

void joinRects(std::vector<PixelRect>& parts, std::vector<PixelRect>& out) {
    std::sort(parts.begin(), parts.end(), [](const PixelRect& a, const PixelRect& b) {
        if (a.x != b.x) return a.x < b.x;
        if (a.w != b.w) return a.w < b.w;
        return a.y < b.y;
    });
    out.clear();
    for (const PixelRect& p : parts) {
        if (!out.empty() && out.back().x == p.x && out.back().w == p.w && out.back().bottom() == p.y)
            out.back().h += p.h;
        else
            out.push_back(p);
    }
}

void MaskClipper::cut(const RasterRules& rules, const std::vector<PixelRect>& rects, const ContentVertex* vertices,
                      uint32_t vertexCount, const int* indices, uint32_t indexCount) {
    rules_ = rules;
    if (rules_.textureW <= 0 || rules_.textureH <= 0) rules_.textureW = rules_.textureH = 0;
    rects_.clear();
    for (const PixelRect& r : rects)
        if (!r.empty()) rects_.push_back(r);
    std::sort(rects_.begin(), rects_.end(),
              [](const PixelRect& a, const PixelRect& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    verts_.assign(vertices, vertices + vertexCount);
    indices_.clear();
    trianglesCut_ = piecesMade_ = 0;
    const uint32_t n = indexCount / 3;
    auto valid = [&](const int* t) {
        for (int j = 0; j < 3; ++j)
            if (t[j] < 0 || static_cast<uint32_t>(t[j]) >= vertexCount) return false;
        return true;
    };
    // Triangles are paired as the software renderer pairs them (a pair it takes for an upright
    // rectangle is cut as one). A triangle is cut by the rectangles under it, joined where they have one span there, unless
    // it shares corners with others: triangles meeting at an edge must be cut by the same lines
    // (on the software renderer their new corners are rounded, and points on a shared edge must
    // round alike on both sides), so those take all of the command's rectangles.
    uses_.assign(vertexCount, 0);
    for (uint32_t k = 0; k < 3 * n; ++k)
        if (indices[k] >= 0 && static_cast<uint32_t>(indices[k]) < vertexCount) ++uses_[static_cast<size_t>(indices[k])];
    auto alone = [&](const int* t, int count) {
        for (int j = 0; j < count; ++j) {
            uint32_t here = 0;
            for (int i = 0; i < count; ++i) here += t[i] == t[j];
            if (uses_[static_cast<size_t>(t[j])] != here) return false;
        }
        return true;
    };
    auto sharesTwo = [](const int* p, const int* k) {
        int shared = 0;
        for (int j = 0; j < 3; ++j) shared += p[j] == k[0] || p[j] == k[1] || p[j] == k[2];
        return shared == 2;
    };
    for (uint32_t t = 0; t < n;) {
        const int* tri = indices + 3 * static_cast<size_t>(t);
        if (!valid(tri)) {
            ++t;
            continue;
        }
        const bool pair = t + 1 < n && valid(tri + 3) && sharesTwo(tri, tri + 3);
        int a, b, c, c2;
        if (pair && uprightPair(tri, tri + 3, a, b, c, c2)) {
            if (gatherRects(tri, tri + 3)) cutQuad(tri, tri + 3, a, b, c, c2);
            t += 2;
        } else if (pair && alone(tri, 6)) {
            if (gatherRects(tri, tri + 3)) {
                cutTriangle(tri);
                cutTriangle(tri + 3);
            }
            t += 2;
        } else {
            if (alone(tri, 3) ? gatherRects(tri, nullptr) : useAllRects()) cutTriangle(tri);
            ++t;
        }
    }
}

bool MaskClipper::useAllRects() {
    under_ = &rects_;
    return !rects_.empty();
}

bool MaskClipper::gatherRects(const int* first, const int* second) {
    // The mask's rectangles under the triangle (or pair), joined where they have one span there:
    // those the triangle would be drawn through on its own (bounds widened by two pixels, as the
    // back end widens a command's), so it is cut only where its own rows differ.
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (const int* t : {first, second}) {
        if (!t) continue;
        for (int j = 0; j < 3; ++j) {
            const ContentVertex& v = verts_[static_cast<size_t>(t[j])];
            minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
        }
    }
    near_.clear();
    if (!(minX <= maxX && minY <= maxY)) return false; // non-finite
    const int x0 = pixelEdge(minX) - 2, y0 = pixelEdge(minY) - 2;
    const PixelRect area{x0, y0, pixelEdge(maxX) + 3 - x0, pixelEdge(maxY) + 3 - y0};
    scratchRects_.clear();
    for (const PixelRect& r : rects_) {
        if (r.y >= area.bottom()) break;
        PixelRect p = r.intersect(area);
        if (!p.empty()) scratchRects_.push_back(p);
    }
    joinRects(scratchRects_, near_);
    under_ = &near_;
    return !near_.empty();
}

bool MaskClipper::uprightPair(const int* p, const int* k, int& a, int& b, int& c, int& c2) const {
    const ContentVertex &v0 = verts_[static_cast<size_t>(k[0])], &v1 = verts_[static_cast<size_t>(k[1])],
                        &v2 = verts_[static_cast<size_t>(k[2])];
    // The second triangle's top-left and bottom-right corners, picked as the software renderer
    // picks them; the pair is a rectangle when the other two corners complete it.
    if (v0.x <= v1.x && v0.y <= v1.y) a = v0.x <= v2.x && v0.y <= v2.y ? k[0] : k[2];
    else a = v1.x <= v2.x && v1.y <= v2.y ? k[1] : k[2];
    if (v0.x >= v1.x && v0.y >= v1.y) b = v0.x >= v2.x && v0.y >= v2.y ? k[0] : k[2];
    else b = v1.x >= v2.x && v1.y >= v2.y ? k[1] : k[2];
    auto other = [&](const int* t) { return t[0] != a && t[0] != b ? t[0] : (t[1] != a && t[1] != b ? t[1] : t[2]); };
    c = other(k);
    c2 = other(p);
    const ContentVertex &A = verts_[static_cast<size_t>(a)], &B = verts_[static_cast<size_t>(b)];
    const ContentVertex &C = verts_[static_cast<size_t>(c)], &C2 = verts_[static_cast<size_t>(c2)];
    auto completes = [&](const ContentVertex& q) { return (A.x == q.x && B.y == q.y) || (A.y == q.y && B.x == q.x); };
    if (!completes(C) || !completes(C2)) return false;
    if (!sameColour(A, B) || !sameColour(A, C) || !sameColour(A, C2)) return false;
    if (rules_.software) return true;
    // A float rasteriser draws the pair as two triangles: it is cut as one rectangle only when
    // that changes nothing, a true rectangle whose texture coordinates are affine over it.
    if (!(A.x < B.x && A.y < B.y) || (C.x == C2.x && C.y == C2.y)) return false;
    const float eps = 1e-6f;
    return std::fabs(A.u + B.u - C.u - C2.u) <= eps && std::fabs(A.v + B.v - C.v - C2.v) <= eps;
}

void MaskClipper::cutQuad(const int* first, const int* second, int a, int b, int c, int c2) {
    const ContentVertex A = verts_[static_cast<size_t>(a)], B = verts_[static_cast<size_t>(b)];
    auto keep = [&] {
        indices_.insert(indices_.end(), first, first + 3);
        indices_.insert(indices_.end(), second, second + 3);
    };
    if (!finite(A) || !finite(B)) return;

    if (!rules_.software) {
        // Copies: emitting pieces grows verts_.
        const ContentVertex C = verts_[static_cast<size_t>(c)], C2 = verts_[static_cast<size_t>(c2)];
        const ContentVertex TR = C.y == A.y ? C : C2, BL = C.y == A.y ? C2 : C;
        const float x0 = A.x, y0 = A.y, x1 = B.x, y1 = B.y;
        bool inside = false, any = false;
        for (const PixelRect& r : *under_) {
            if (!(static_cast<float>(r.x) < x1 && x0 < static_cast<float>(r.right()) && static_cast<float>(r.y) < y1 &&
                  y0 < static_cast<float>(r.bottom())))
                continue;
            any = true;
            if (r.x <= x0 && x1 <= r.right() && r.y <= y0 && y1 <= r.bottom()) inside = true;
        }
        if (inside) return keep();
        if (!any) return;
        trianglesCut_ += 2;
        const float lu = std::min({A.u, B.u, TR.u, BL.u}), hu = std::max({A.u, B.u, TR.u, BL.u});
        const float lv = std::min({A.v, B.v, TR.v, BL.v}), hv = std::max({A.v, B.v, TR.v, BL.v});
        auto uvAt = [&](float x, float y, float& u, float& v) {
            const float fx = (x - x0) / (x1 - x0), fy = (y - y0) / (y1 - y0);
            u = std::clamp(A.u + fx * (TR.u - A.u) + fy * (BL.u - A.u), lu, hu);
            v = std::clamp(A.v + fx * (TR.v - A.v) + fy * (BL.v - A.v), lv, hv);
        };
        for (const PixelRect& r : *under_) {
            const float px0 = std::max(x0, static_cast<float>(r.x)), px1 = std::min(x1, static_cast<float>(r.right()));
            const float py0 = std::max(y0, static_cast<float>(r.y)), py1 = std::min(y1, static_cast<float>(r.bottom()));
            if (!(px0 < px1 && py0 < py1)) continue;
            float uv[4][2];
            uvAt(px0, py0, uv[0][0], uv[0][1]);
            uvAt(px1, py0, uv[1][0], uv[1][1]);
            uvAt(px1, py1, uv[2][0], uv[2][1]);
            uvAt(px0, py1, uv[3][0], uv[3][1]);
            emitRect(px0, py0, px1, py1, A, uv);
        }
        return;
    }

    // The software renderer: a filled rectangle (untextured, or no texels between the
    // corners) or a scaled copy of texels, both onto the corners cut to whole pixels.
    const float dw = B.x - A.x, dh = B.y - A.y;
    PixelRect d{truncated(A.x), truncated(A.y), truncated(dw), truncated(dh)};
    const int tw = rules_.textureW, th = rules_.textureH;
    int sx = 0, sy = 0, sw = 0, sh = 0;
    if (tw > 0) {
        sx = static_cast<int>(A.u * static_cast<float>(tw));
        sy = static_cast<int>(A.v * static_cast<float>(th));
        sw = static_cast<int>(B.u * static_cast<float>(tw) - static_cast<float>(sx));
        sh = static_cast<int>(B.v * static_cast<float>(th) - static_cast<float>(sy));
    }
    const bool copy = tw > 0 && sw != 0 && sh != 0;
    if (!copy) {
        if (dw == 0 || dh == 0) return; // nothing drawn
        d.w = std::max(d.w, 1), d.h = std::max(d.h, 1);
    }
    // Corner coordinates of the texels [n0, n1) along one axis, the first corner's larger when
    // the copy is flipped along it.
    auto corners = [](int n0, int n1, bool flip, int size, float& first, float& second) {
        if (flip) std::swap(n0, n1);
        first = texelAt(n0, size);
        second = texelEnd(n1, n0, size);
    };
    bool flipX = sw < 0, flipY = sh < 0;
    PixelRect s;
    if (copy) {
        // Flipped copies take their texels from the rectangle between the corners, mirrored.
        s = PixelRect{flipX ? sx + sw : sx, flipY ? sy + sh : sy, std::abs(sw), std::abs(sh)};
        s = s.intersect({0, 0, tw, th});
        if (s.empty() || d.w <= 0 || d.h <= 0) return;
    }
    bool inside = false, any = false;
    for (const PixelRect& r : *under_) {
        PixelRect p = d.intersect(r);
        if (p.empty()) continue;
        any = true;
        if (p == d) inside = true;
    }
    if (inside) return keep();
    if (!any) return;
    trianglesCut_ += 2;
    // A copy reaching outside the target is scaled whole and clipped after; its pieces are
    // clipped like the others, which may take a texel next to it along the cuts.
    const bool unscaled = copy && s.w == d.w && s.h == d.h;
    for (const PixelRect& r : *under_) {
        PixelRect p = d.intersect(r);
        if (p.empty()) continue;
        float uv[4][2];
        if (!copy) {
            // No texels: the corners keep the coordinates that give none.
            uv[0][0] = uv[3][0] = A.u, uv[0][1] = uv[1][1] = A.v;
            uv[1][0] = uv[2][0] = B.u, uv[2][1] = uv[3][1] = B.v;
            emitRect(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.right()),
                     static_cast<float>(p.bottom()), A, uv);
            continue;
        }
        PixelRect fs, fd;
        if (unscaled) {
            // An unscaled copy is clipped texel for pixel.
            fd = p;
            fs = PixelRect{flipX ? s.x + (d.right() - p.right()) : s.x + (p.x - d.x),
                           flipY ? s.y + (d.bottom() - p.bottom()) : s.y + (p.y - d.y), p.w, p.h};
        } else {
            // A flipped copy is the unflipped one mirrored inside d: clip the mirrored piece.
            const int cx = flipX ? 2 * d.x + d.w - r.right() : r.x;
            const int cy = flipY ? 2 * d.y + d.h - r.bottom() : r.y;
            clipScaledAxis(s.x, s.w, d.x, d.w, cx, r.w, fs.x, fs.w, fd.x, fd.w);
            clipScaledAxis(s.y, s.h, d.y, d.h, cy, r.h, fs.y, fs.h, fd.y, fd.h);
            fs = fs.intersect({0, 0, tw, th});
            fd = fd.intersect({cx, cy, r.w, r.h});
            if (fd.empty() || fs.empty()) continue;
            if (flipX) fd.x = 2 * d.x + d.w - fd.right();
            if (flipY) fd.y = 2 * d.y + d.h - fd.bottom();
        }
        corners(fs.x, fs.right(), flipX, tw, uv[0][0], uv[2][0]);
        corners(fs.y, fs.bottom(), flipY, th, uv[0][1], uv[2][1]);
        uv[1][0] = uv[2][0], uv[1][1] = uv[0][1];
        uv[3][0] = uv[0][0], uv[3][1] = uv[2][1];
        emitRect(static_cast<float>(fd.x), static_cast<float>(fd.y), static_cast<float>(fd.right()),
                 static_cast<float>(fd.bottom()), A, uv);
    }
}

void MaskClipper::emitRect(float x0, float y0, float x1, float y1, const ContentVertex& colour, const float uv[4][2]) {
    // Top left, top right, bottom right, bottom left: the two triangles (0 1 2) and (0 2 3) are
    // the pair the software renderer draws as one rectangle between corners 0 and 2.
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    const int base = static_cast<int>(verts_.size());
    for (int i = 0; i < 4; ++i) {
        ContentVertex v = colour;
        v.x = xs[i], v.y = ys[i], v.u = uv[i][0], v.v = uv[i][1];
        verts_.push_back(v);
    }
    for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
    piecesMade_ += 2;
}

void MaskClipper::cutTriangle(const int* tri) {
    // Copies: emitting pieces grows verts_.
    const ContentVertex corner[3] = {verts_[static_cast<size_t>(tri[0])], verts_[static_cast<size_t>(tri[1])],
                                     verts_[static_cast<size_t>(tri[2])]};
    const ContentVertex* v[3] = {&corner[0], &corner[1], &corner[2]};
    for (const ContentVertex* p : v)
        if (!finite(*p)) return;
    const bool sw = rules_.software;
    const int tw = rules_.textureW, th = rules_.textureH;
    for (int i = 0; i < 3; ++i) {
        su_[i] = sv_[i] = 0;
        cx_[i] = sw ? truncated(v[i]->x) : v[i]->x;
        cy_[i] = sw ? truncated(v[i]->y) : v[i]->y;
        if (sw && tw > 0) {
            su_[i] = static_cast<int>(v[i]->u * static_cast<float>(tw));
            sv_[i] = static_cast<int>(v[i]->v * static_cast<float>(th));
        }
    }
    if (sw && tw > 0) {
        // The renderer interpolates texels up to the highest ones included, one in from them.
        for (double* s : {su_, sv_}) {
            double lo = std::min({s[0], s[1], s[2]}), hi = std::max({s[0], s[1], s[2]});
            if (hi > lo)
                for (int i = 0; i < 3; ++i)
                    if (s[i] == hi) s[i] -= 1;
        }
    }
    const double area = (cx_[1] - cx_[0]) * (cy_[2] - cy_[0]) - (cy_[1] - cy_[0]) * (cx_[2] - cx_[0]);
    if (!(area != 0)) return; // covers no pixel
    const double minX = std::min({cx_[0], cx_[1], cx_[2]}), maxX = std::max({cx_[0], cx_[1], cx_[2]});
    const double minY = std::min({cy_[0], cy_[1], cy_[2]}), maxY = std::max({cy_[0], cy_[1], cy_[2]});

    bool any = false;
    for (const PixelRect& r : *under_) {
        if (!(r.x < maxX && minX < r.right() && r.y < maxY && minY < r.bottom())) continue;
        if (r.x <= minX && maxX <= r.right() && r.y <= minY && maxY <= r.bottom()) {
            indices_.insert(indices_.end(), tri, tri + 3);
            return;
        }
        any = true;
    }
    if (!any) return;
    ++trianglesCut_;
    for (const PixelRect& r : *under_) {
        if (!(r.x < maxX && minX < r.right() && r.y < maxY && minY < r.bottom())) continue;
        poly_.clear();
        for (int i = 0; i < 3; ++i) poly_.push_back(Point{cx_[i], cy_[i], i, -1, 0});
        // Each side only where the triangle crosses it.
        if (minX < r.x) clipPolygon(0, r.x, true);
        if (maxX > r.right()) clipPolygon(0, r.right(), false);
        if (minY < r.y) clipPolygon(1, r.y, true);
        if (maxY > r.bottom()) clipPolygon(1, r.bottom(), false);
        if (poly_.size() >= 3) emitPolygon(v);
    }
}

int MaskClipper::commonEdge(const Point& p, const Point& q) {
    auto edges = [](const Point& x, int out[2]) {
        if (x.corner >= 0) {
            out[0] = x.corner, out[1] = (x.corner + 2) % 3;
            return 2;
        }
        out[0] = x.edge;
        return x.edge >= 0 ? 1 : 0;
    };
    int ep[2], eq[2];
    int np = edges(p, ep), nq = edges(q, eq);
    for (int i = 0; i < np; ++i)
        for (int j = 0; j < nq; ++j)
            if (ep[i] == eq[j]) return ep[i];
    return -1;
}

void MaskClipper::clipPolygon(int axis, double c, bool keepAbove) {
    auto in = [&](const Point& p) {
        double w = axis == 0 ? p.x : p.y;
        return keepAbove ? w >= c : w <= c;
    };
    scratch_.clear();
    const size_t n = poly_.size();
    for (size_t i = 0; i < n; ++i) {
        const Point& p = poly_[i];
        const Point& q = poly_[(i + 1) % n];
        const bool pin = in(p), qin = in(q);
        if (pin) scratch_.push_back(p);
        if (pin == qin) continue;
        Point m{0, 0, -1, -1, 0};
        const int e = commonEdge(p, q);
        if (e >= 0) {
            // On one of the triangle's edges: computed from the edge's ends, lower end first, so
            // the triangles on either side of a shared edge get the same point.
            int i0 = e, i1 = (e + 1) % 3;
            if (cx_[i1] < cx_[i0] || (cx_[i1] == cx_[i0] && cy_[i1] < cy_[i0])) std::swap(i0, i1);
            const double a0 = axis == 0 ? cx_[i0] : cy_[i0], a1 = axis == 0 ? cx_[i1] : cy_[i1];
            const double t = a1 != a0 ? std::clamp((c - a0) / (a1 - a0), 0.0, 1.0) : 0.0;
            m.edge = e;
            m.t = t;
            m.x = axis == 0 ? c : cx_[i0] + t * (cx_[i1] - cx_[i0]);
            m.y = axis == 1 ? c : cy_[i0] + t * (cy_[i1] - cy_[i0]);
        } else {
            // Along an earlier side: a corner of the rectangle.
            m.x = axis == 0 ? c : p.x;
            m.y = axis == 1 ? c : p.y;
        }
        scratch_.push_back(m);
    }
    poly_.swap(scratch_);
}

void MaskClipper::emitPolygon(const ContentVertex* const v[3]) {
    const bool sw = rules_.software;
    const int tw = rules_.textureW, th = rules_.textureH;
    const double det = (cy_[1] - cy_[2]) * (cx_[0] - cx_[2]) + (cx_[2] - cx_[1]) * (cy_[0] - cy_[2]);
    auto weights = [&](double x, double y, double w[3]) {
        w[0] = ((cy_[1] - cy_[2]) * (x - cx_[2]) + (cx_[2] - cx_[1]) * (y - cy_[2])) / det;
        w[1] = ((cy_[2] - cy_[0]) * (x - cx_[2]) + (cx_[0] - cx_[2]) * (y - cy_[2])) / det;
        w[2] = 1.0 - w[0] - w[1];
    };
    const bool oneColour = sameColour(*v[0], *v[1]) && sameColour(*v[0], *v[2]);
    const float lu = std::min({v[0]->u, v[1]->u, v[2]->u}), hu = std::max({v[0]->u, v[1]->u, v[2]->u});
    const float lv = std::min({v[0]->v, v[1]->v, v[2]->v}), hv = std::max({v[0]->v, v[1]->v, v[2]->v});
    const double lsu = std::min({su_[0], su_[1], su_[2]}), hsu = std::max({su_[0], su_[1], su_[2]});
    const double lsv = std::min({sv_[0], sv_[1], sv_[2]}), hsv = std::max({sv_[0], sv_[1], sv_[2]});

    // The polygon's corners as vertices (on the software renderer with their texels).
    corners_.clear();
    for (const Point& p : poly_) {
        Corner k{};
        if (p.corner >= 0) {
            k.v = *v[p.corner];
            if (sw) k.v.x = static_cast<float>(cx_[p.corner]), k.v.y = static_cast<float>(cy_[p.corner]);
            k.su = static_cast<int>(su_[p.corner]), k.sv = static_cast<int>(sv_[p.corner]);
            corners_.push_back(k);
            continue;
        }
        // New corners: whole pixels on the software renderer, so it draws them where they are.
        const double x = sw ? std::round(p.x) : p.x, y = sw ? std::round(p.y) : p.y;
        k.v.x = static_cast<float>(x), k.v.y = static_cast<float>(y);
        double w[3];
        if (p.edge >= 0 && !sw) {
            int i0 = p.edge, i1 = (p.edge + 1) % 3;
            if (cx_[i1] < cx_[i0] || (cx_[i1] == cx_[i0] && cy_[i1] < cy_[i0])) std::swap(i0, i1);
            w[0] = w[1] = w[2] = 0;
            w[i0] = 1.0 - p.t, w[i1] = p.t;
        } else {
            weights(x, y, w);
        }
        auto mix = [&](double a, double b, double c) { return w[0] * a + w[1] * b + w[2] * c; };
        if (oneColour) {
            k.v.r = v[0]->r, k.v.g = v[0]->g, k.v.b = v[0]->b, k.v.a = v[0]->a;
        } else {
            k.v.r = colourByte(mix(v[0]->r, v[1]->r, v[2]->r));
            k.v.g = colourByte(mix(v[0]->g, v[1]->g, v[2]->g));
            k.v.b = colourByte(mix(v[0]->b, v[1]->b, v[2]->b));
            k.v.a = colourByte(mix(v[0]->a, v[1]->a, v[2]->a));
        }
        if (sw) {
            k.su = static_cast<int>(std::clamp(std::round(mix(su_[0], su_[1], su_[2])), lsu, hsu));
            k.sv = static_cast<int>(std::clamp(std::round(mix(sv_[0], sv_[1], sv_[2])), lsv, hsv));
        } else {
            k.v.u = std::clamp(static_cast<float>(mix(v[0]->u, v[1]->u, v[2]->u)), lu, hu);
            k.v.v = std::clamp(static_cast<float>(mix(v[0]->v, v[1]->v, v[2]->v)), lv, hv);
        }
        corners_.push_back(k);
    }

    for (size_t i = 1; i + 1 < corners_.size(); ++i) {
        Corner t[3] = {corners_[0], corners_[i], corners_[i + 1]};
        const double a = (static_cast<double>(t[1].v.x) - t[0].v.x) * (static_cast<double>(t[2].v.y) - t[0].v.y) -
                         (static_cast<double>(t[1].v.y) - t[0].v.y) * (static_cast<double>(t[2].v.x) - t[0].v.x);
        if (a == 0) continue;
        if (sw && tw > 0) {
            // The renderer pulls each triangle's highest texels in by one: give them one more.
            for (int axis = 0; axis < 2; ++axis) {
                int Corner::*s = axis == 0 ? &Corner::su : &Corner::sv;
                int lo = std::min({t[0].*s, t[1].*s, t[2].*s}), hi = std::max({t[0].*s, t[1].*s, t[2].*s});
                for (Corner& k : t) {
                    int n = k.*s + (hi > lo && k.*s == hi ? 1 : 0);
                    (axis == 0 ? k.v.u : k.v.v) = texelAt(n, axis == 0 ? tw : th);
                }
            }
        }
        const int base = static_cast<int>(verts_.size());
        for (const Corner& k : t) verts_.push_back(k.v);
        for (int j = 0; j < 3; ++j) indices_.push_back(base + j);
        ++piecesMade_;
    }
}

} // namespace eng
