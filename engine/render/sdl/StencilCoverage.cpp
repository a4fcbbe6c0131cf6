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
