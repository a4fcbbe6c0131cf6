/*
 * Turns shape calls into coloured triangles and keeps them until clear, so a shape is added once
 * and drawn in every later frame. Convex shapes and lines pass through addFan, while filled
 * polygons are triangulated because they may be concave. Geometry is stored in the node's own
 * coordinates, in chunks small enough for 16-bit indices. draw keeps a transformed and tinted copy
 * beside each chunk and extends it only by the vertices added since the last draw, unless the
 * transform, colour or opacity has changed.
 */
#include "engine/scene/DrawNode.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

constexpr float kPi = 3.14159265358979323846f;

Color4B toBytes(const Color4F& c) {
    // Clamping comes first because a value outside 0 to 255 would not fit the byte. 0.5 becomes
    // 127.5 and rounds to 128.
    auto ch = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return Color4B(ch(c.r), ch(c.g), ch(c.b), ch(c.a));
}

// Radius 10 has a circumference of about 62.8 and gets 16 segments; radius 5 would get 8 and is
// raised to 12; radius 50 would get 79 and is held at 72.
unsigned segmentsFor(float radius) {
    // About one segment per 4 points of circumference.
    int n = static_cast<int>(std::ceil(2 * kPi * std::fabs(radius) / 4.0f));
    return static_cast<unsigned>(std::clamp(n, 12, 72));
}

// Twice the signed area of the triangle o, a, b: positive when the turn is counter-clockwise, 0
// when the points lie on one line.
float cross(const Vec2& o, const Vec2& a, const Vec2& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// The point is inside when the three signs do not conflict, so either winding works and a point on
// an edge counts as inside.
bool inTriangle(const Vec2& p, const Vec2& a, const Vec2& b, const Vec2& c) {
    float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
    bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

// Ear clipping; returns triangles as index triples into `pts`. Falls back to a fan when the
// outline crosses itself and no ear can be found.
std::vector<uint16_t> triangulate(const std::vector<Vec2>& pts) {
    // An outline of n points gives n - 2 triangles, whether by ears, by the fan or by both.
    // Indices are 16-bit, so the caller limits the number of points.
    std::vector<uint16_t> out;
    size_t n = pts.size();
    if (n < 3) return out;
    // The sum is twice the signed area and only its sign is used: a negative sum means a clockwise
    // outline, whose order is reversed so that the convex test below holds.
    float area = 0;
    for (size_t i = 0; i < n; ++i) area += cross({0, 0}, pts[i], pts[(i + 1) % n]);
    std::vector<uint16_t> ring(n);
    for (size_t i = 0; i < n; ++i) ring[i] = static_cast<uint16_t>(area >= 0 ? i : n - 1 - i); // counter-clockwise
    size_t guard = 0;
    while (ring.size() > 3 && guard++ < n * n) {
        bool clipped = false;
        for (size_t i = 0; i < ring.size(); ++i) {
            uint16_t ia = ring[(i + ring.size() - 1) % ring.size()], ib = ring[i], ic = ring[(i + 1) % ring.size()];
            const Vec2 &a = pts[ia], &b = pts[ib], &c = pts[ic];
            if (cross(a, b, c) <= 0) continue; // reflex or flat
            bool blocked = false;
            for (uint16_t j : ring) {
                // The ear's own corners lie on its edges and would count as inside, so they are
                // skipped. Any other remaining point in or on the triangle blocks the cut.
                if (j == ia || j == ib || j == ic) continue;
                if (inTriangle(pts[j], a, b, c)) {
                    blocked = true;
                    break;
                }
            }
            if (blocked) continue;
            out.insert(out.end(), {ia, ib, ic});
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            break;
        }
        // A full pass without an ear would repeat unchanged, so the loop stops and the fan below
        // covers what is left.
        if (!clipped) break;
    }
    if (ring.size() == 3) {
        out.insert(out.end(), {ring[0], ring[1], ring[2]});
    } else if (ring.size() > 3) {
        for (size_t i = 1; i + 1 < ring.size(); ++i) out.insert(out.end(), {ring[0], ring[i], ring[i + 1]});
    }
    return out;
}

} // namespace

DrawNode* DrawNode::create() {
    auto* n = new DrawNode();
    if (!n->init()) {
        delete n;
        return nullptr;
    }
    n->autorelease();
    return n;
}

// Finds the chunk for n new vertices and sets base to the index the first of them will have. The
// caller must append its vertices straight away and add base to its indices. n itself must not
// exceed 65535, which the callers check.
DrawNode::Chunk& DrawNode::reserve(size_t n, uint16_t& base) {
    // A shape is never split between chunks. With 65533 vertices stored, a quad would make 65537,
    // so it starts the next chunk at base 0. A chunk left over from before clear is reused before
    // a new one is added.
    if (used_ == 0 || chunks_[used_ - 1].vertices.size() + n > 65535) {
        if (used_ == chunks_.size()) chunks_.emplace_back();
        ++used_;
    }
    Chunk& ch = chunks_[used_ - 1];
    base = static_cast<uint16_t>(ch.vertices.size());
    return ch;
}

void DrawNode::addFan(const std::vector<Vec2>& convex, const Color4B& c) {
    if (convex.size() < 3 || convex.size() > 65535 || c.a == 0) return;
    uint16_t base = 0;
    Chunk& ch = reserve(convex.size(), base);
    for (const Vec2& p : convex) ch.vertices.push_back({p, c, {0, 0}});
    // Each triangle shares the first point, which is correct only for convex outlines. A quad at
    // base 8 gives 8, 9, 10 and 8, 10, 11.
    for (size_t i = 1; i + 1 < convex.size(); ++i)
        ch.indices.insert(ch.indices.end(), {base, static_cast<uint16_t>(base + i), static_cast<uint16_t>(base + i + 1)});
}

void DrawNode::addQuadLine(const Vec2& a, const Vec2& b, float hw, bool squareEnds, const Color4B& c) {
    Vec2 d = b - a;
    float len = d.length();
    // A line without length has no direction, and dividing by its length would fail.
    if (len <= 0 || hw <= 0) return;
    Vec2 u = d / len, n(-u.y * hw, u.x * hw);
    // Square ends lengthen the line by half its width at both ends, which closes the notch where
    // two lines of an outline meet. From (0, 0) to (10, 0) with hw 1, the quad spans (-1, -1) to
    // (11, 1).
    Vec2 ext = squareEnds ? u * hw : Vec2();
    Vec2 a2 = a - ext, b2 = b + ext;
    addFan({a2 - n, b2 - n, b2 + n, a2 + n}, c);
}

void DrawNode::drawDot(const Vec2& pos, float radius, const Color4F& color) {
    ++dots_;
    drawSolidCircle(pos, radius, 0, segmentsFor(radius), 1, 1, color);
}

void DrawNode::drawPoint(const Vec2& pos, float pointSize, const Color4F& color) {
    float h = pointSize * 0.5f;
    drawSolidRect(pos - Vec2(h, h), pos + Vec2(h, h), color);
}

void DrawNode::drawLine(const Vec2& from, const Vec2& to, const Color4F& color) {
    addQuadLine(from, to, lineWidth_ * 0.5f, false, toBytes(color));
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    if (radius <= 0) return;
    Vec2 d = to - from;
    float len = d.length();
    if (len <= 0) {
        drawDot(from, radius, color);
        return;
    }
    // One convex outline: a half circle around each end.
    float base = std::atan2(d.y, d.x);
    // Each cap has half + 1 points. Radius 10 gives 16 / 2 = 8, so the outline has 18 points and
    // 16 triangles.
    unsigned half = std::max(6u, segmentsFor(radius) / 2);
    std::vector<Vec2> pts;
    for (unsigned i = 0; i <= half; ++i) {
        // The first cap turns from 90 to 270 degrees relative to the line's direction and the
        // second from -90 to 90, so the points follow one another around the outline and the fan
        // does not fold over.
        float a = base + kPi * 0.5f + kPi * static_cast<float>(i) / static_cast<float>(half);
        pts.push_back(from + Vec2(std::cos(a), std::sin(a)) * radius);
    }
    for (unsigned i = 0; i <= half; ++i) {
        float a = base - kPi * 0.5f + kPi * static_cast<float>(i) / static_cast<float>(half);
        pts.push_back(to + Vec2(std::cos(a), std::sin(a)) * radius);
    }
    addFan(pts, toBytes(color));
}

void DrawNode::drawRect(const Vec2& o, const Vec2& d, const Color4F& color) {
    // o and d are opposite corners. The border is centred on the edges, so half the line width
    // falls outside the rectangle.
    Vec2 pts[4] = {o, {d.x, o.y}, d, {o.x, d.y}};
    drawPoly(pts, 4, true, color);
}

void DrawNode::drawSolidRect(const Vec2& o, const Vec2& d, const Color4F& color) {
    addFan({o, {d.x, o.y}, d, {o.x, d.y}}, toBytes(color));
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool drawLineToCenter,
                          float scaleX, float scaleY, const Color4F& color) {
    segments = std::max(3u, segments);
    std::vector<Vec2> pts;
    for (unsigned i = 0; i < segments; ++i) {
        // The last step stops short of a full turn, because drawPoly closes the outline and a
        // repeated first point would add nothing.
        float a = angle + 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        pts.push_back(center + Vec2(std::cos(a) * radius * scaleX, std::sin(a) * radius * scaleY));
    }
    drawPoly(pts.data(), static_cast<int>(pts.size()), true, color);
    if (drawLineToCenter) drawLine(center, pts[0], color);
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool drawLineToCenter,
                          const Color4F& color) {
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1, 1, color);
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments, float scaleX,
                               float scaleY, const Color4F& color) {
    if (radius <= 0) return;
    segments = std::max(3u, segments);
    std::vector<Vec2> pts;
    for (unsigned i = 0; i < segments; ++i) {
        float a = angle + 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        // Scaling is applied after the angle, so with unequal scales the angle moves the points
        // along the ellipse but does not tilt it.
        pts.push_back(center + Vec2(std::cos(a) * radius * scaleX, std::sin(a) * radius * scaleY));
    }
    addFan(pts, toBytes(color));
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments, const Color4F& color) {
    drawSolidCircle(center, radius, angle, segments, 1, 1, color);
}

void DrawNode::drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color) {
    addFan({p1, p2, p3}, toBytes(color));
}

void DrawNode::drawPolygon(const Vec2* verts, int count, const Color4F& fill, float borderWidth,
                           const Color4F& border) {
    // The upper limit keeps the point indices within 16 bits and the vertices within one chunk.
    if (!verts || count < 3 || count > 65535) return;
    std::vector<Vec2> pts(verts, verts + count);
    Color4B fc = toBytes(fill);
    // An invisible fill skips the triangulation, but the border is still drawn.
    if (fc.a > 0) {
        std::vector<uint16_t> tri = triangulate(pts);
        uint16_t base = 0;
        Chunk& ch = reserve(pts.size(), base);
        for (const Vec2& p : pts) ch.vertices.push_back({p, fc, {0, 0}});
        // Triangle indices count from the polygon's first point, so they are shifted by its place
        // in the chunk.
        for (uint16_t i : tri) ch.indices.push_back(static_cast<uint16_t>(base + i));
    }
    if (borderWidth > 0) {
        Color4B bc = toBytes(border);
        // Added after the fill, so the border lies over it, centred on the outline. The modulo
        // joins the last point to the first.
        for (int i = 0; i < count; ++i) addQuadLine(pts[static_cast<size_t>(i)], pts[static_cast<size_t>((i + 1) % count)],
                                                    borderWidth * 0.5f, true, bc);
    }
}

void DrawNode::drawSolidPoly(const Vec2* verts, int count, const Color4F& color) {
    drawPolygon(verts, count, color, 0, Color4F());
}

void DrawNode::drawPoly(const Vec2* verts, int count, bool closePolygon, const Color4F& color) {
    if (!verts || count < 2) return;
    Color4B c = toBytes(color);
    float hw = lineWidth_ * 0.5f;
    for (int i = 0; i + 1 < count; ++i) addQuadLine(verts[i], verts[i + 1], hw, true, c);
    // With two points the closing line would cover the first one again, which would show twice
    // with a translucent colour.
    if (closePolygon && count > 2) addQuadLine(verts[count - 1], verts[0], hw, true, c);
}

void DrawNode::clear() {
    // The buffers stay allocated: a trail cleared at the end of a stroke refills them at once.
    for (size_t i = 0; i < used_; ++i) {
        chunks_[i].vertices.clear();
        chunks_[i].indices.clear();
        chunks_[i].world.clear();
    }
    // Chunks beyond used_ stay in the list empty, ready for reserve to take again.
    used_ = 0;
    dots_ = 0;
}

size_t DrawNode::getVertexCount() const {
    size_t n = 0;
    for (size_t i = 0; i < used_; ++i) n += chunks_[i].vertices.size();
    return n;
}

void DrawNode::draw(Renderer& renderer, const Affine& t) {
    transformedLastDraw_ = 0;
    if (used_ == 0 || displayedOpacity_ == 0) return;
    const bool moved = t.a != worldTransform_.a || t.b != worldTransform_.b || t.c != worldTransform_.c ||
                       t.d != worldTransform_.d || t.tx != worldTransform_.tx || t.ty != worldTransform_.ty;
    // A change in any of these makes the stored world vertices stale, so they are emptied and
    // rebuilt from the originals; tinting the copies again would compound the colour.
    if (moved || !(displayedColor_ == worldColor_) || displayedOpacity_ != worldOpacity_) {
        for (size_t i = 0; i < used_; ++i) chunks_[i].world.clear();
        worldTransform_ = t;
        worldColor_ = displayedColor_;
        worldOpacity_ = displayedOpacity_;
    }
    // White at full opacity would leave the bytes unchanged, so the multiplications are skipped.
    const bool tint = !(displayedColor_ == Color3B::white()) || displayedOpacity_ < 255;
    for (size_t c = 0; c < used_; ++c) {
        Chunk& ch = chunks_[c];
        if (ch.indices.empty()) continue;
        // Vertices are only appended between clears, so those before this index are already done.
        // After 400 drawn vertices, a new dot of 12 costs 12 transforms, though the whole chunk is
        // submitted again.
        const size_t from = ch.world.size();
        ch.world.resize(ch.vertices.size());
        for (size_t i = from; i < ch.vertices.size(); ++i) {
            Vertex v = ch.vertices[i];
            v.pos = t.apply(v.pos);
            if (tint) {
                // The product is computed as int, so it does not overflow a byte, and the division
                // drops the fraction: 200 * 128 / 255 gives 100.
                v.color.r = static_cast<uint8_t>(v.color.r * displayedColor_.r / 255);
                v.color.g = static_cast<uint8_t>(v.color.g * displayedColor_.g / 255);
                v.color.b = static_cast<uint8_t>(v.color.b * displayedColor_.b / 255);
                v.color.a = static_cast<uint8_t>(v.color.a * displayedOpacity_ / 255);
            }
            ch.world[i] = v;
        }
        transformedLastDraw_ += ch.vertices.size() - from;
        renderer.addTriangles(nullptr, ch.world.data(), static_cast<uint32_t>(ch.world.size()), ch.indices.data(),
                              static_cast<uint32_t>(ch.indices.size()), blend_);
    }
}

} // namespace eng
