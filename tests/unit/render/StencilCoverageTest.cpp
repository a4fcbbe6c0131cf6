#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/render/sdl/StencilCoverage.h"

using namespace eng;

namespace {

// Fills a coverage map from a predicate with two triangles per marked pixel.
CoverageMap fromPredicate(const PixelRect& area, const std::function<bool(int, int)>& on) {
    CoverageMap m(area);
    for (int y = area.y; y < area.bottom(); ++y)
        for (int x = area.x; x < area.right(); ++x) {
            if (!on(x, y)) continue;
            auto v = [](float px, float py) { return MaskVertex{px, py, 0, 0, 255}; };
            float fx = static_cast<float>(x), fy = static_cast<float>(y);
            m.addTriangle(v(fx, fy), v(fx + 1, fy), v(fx, fy + 1), nullptr, 0, area);
            m.addTriangle(v(fx + 1, fy), v(fx + 1, fy + 1), v(fx, fy + 1), nullptr, 0, area);
        }
    return m;
}

struct Shape {
    const char* name;
    PixelRect area;
    std::function<bool(int, int)> on;
    size_t maxRects; // rows that repeat must merge
};

void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

class Rects : public ::testing::TestWithParam<Shape> {};

TEST_P(Rects, AreDisjointAndCoverExactlyTheMarkedPixels) {
    const Shape& s = GetParam();
    CoverageMap m = fromPredicate(s.area, s.on);
    std::vector<PixelRect> rects = m.toRects();
    std::vector<int> hits(static_cast<size_t>(s.area.w * s.area.h), 0);
    for (const PixelRect& r : rects) {
        ASSERT_FALSE(r.empty());
        for (int y = r.y; y < r.bottom(); ++y)
            for (int x = r.x; x < r.right(); ++x) {
                ASSERT_TRUE(x >= s.area.x && x < s.area.right() && y >= s.area.y && y < s.area.bottom());
                ++hits[static_cast<size_t>((y - s.area.y) * s.area.w + (x - s.area.x))];
            }
    }
    for (int y = s.area.y; y < s.area.bottom(); ++y)
        for (int x = s.area.x; x < s.area.right(); ++x) {
            int h = hits[static_cast<size_t>((y - s.area.y) * s.area.w + (x - s.area.x))];
            ASSERT_EQ(h, s.on(x, y) ? 1 : 0) << s.name << " at " << x << "," << y;
            ASSERT_EQ(m.at(x, y), s.on(x, y));
        }
    EXPECT_LE(rects.size(), s.maxRects) << s.name;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, Rects,
    ::testing::Values(
        Shape{"empty", {0, 0, 20, 20}, [](int, int) { return false; }, 0},
        Shape{"full", {3, 4, 20, 10}, [](int, int) { return true; }, 1},
        Shape{"ring", {0, 0, 40, 40},
              [](int x, int y) { return !(x >= 10 && x < 30 && y >= 10 && y < 30); }, 4},
        Shape{"disc", {0, 0, 41, 41},
              [](int x, int y) { return (x - 20) * (x - 20) + (y - 20) * (y - 20) <= 400; }, 41},
        Shape{"checker", {0, 0, 8, 8}, [](int x, int y) { return (x + y) % 2 == 0; }, 32},
        Shape{"staircase", {0, 0, 16, 16}, [](int x, int y) { return x <= y; }, 16},
        Shape{"two columns", {0, 0, 30, 30}, [](int x, int) { return x < 5 || (x >= 20 && x < 25); }, 2}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (auto& c : n)
            if (c == ' ') c = '_';
        return n;
    });

TEST(Coverage, TrianglesCountPixelCentresAndRespectTheClip) {
    CoverageMap m({0, 0, 10, 10});
    // Right triangle over the lower-left half of a 10 x 10 square (y down).
    MaskVertex a{0, 0, 0, 0, 255}, b{0, 10, 0, 0, 255}, c{10, 10, 0, 0, 255};
    m.addTriangle(a, b, c, nullptr, 0, {0, 0, 10, 10});
    EXPECT_TRUE(m.at(0, 9));
    EXPECT_TRUE(m.at(3, 5));
    EXPECT_FALSE(m.at(6, 3));
    EXPECT_FALSE(m.at(20, 20)); // outside the map
    CoverageMap clipped({0, 0, 10, 10});
    clipped.addTriangle(a, c, b, nullptr, 0, {0, 5, 10, 5}); // other winding, lower half only
    EXPECT_FALSE(clipped.at(0, 4));
    EXPECT_TRUE(clipped.at(0, 5));
    // A transparent vertex colour passes only when the threshold ignores alpha.
    MaskVertex ta{0, 0, 0, 0, 0}, tb{0, 10, 0, 0, 0}, tc{10, 10, 0, 0, 0};
    CoverageMap faint({0, 0, 10, 10});
    faint.addTriangle(ta, tb, tc, nullptr, 0, {0, 0, 10, 10});
    EXPECT_FALSE(faint.at(0, 9));
    faint.addTriangle(ta, tb, tc, nullptr, 1.0f, {0, 0, 10, 10});
    EXPECT_TRUE(faint.at(0, 9));
}

TEST(Coverage, DegenerateNonFiniteAndHugeTrianglesStayDefined) {
    CoverageMap m({0, 0, 10, 10});
    MaskVertex p{5, 5, 0, 0, 255}, q{5, 5, 0, 0, 255}, r{9, 9, 0, 0, 255};
    m.addTriangle(p, q, r, nullptr, 0, {0, 0, 10, 10});
    MaskVertex n{NAN, 1, 0, 0, 255}, o{0, 0, 0, 0, 255}, s{10, 10, 0, 0, 255};
    m.addTriangle(n, o, s, nullptr, 0, {0, 0, 10, 10});
    EXPECT_TRUE(m.toRects().empty());
    // A vertex far outside (a node scaled up enormously) is clipped to the map.
    CoverageMap big({0, 0, 10, 10});
    MaskVertex huge{1e30f, 0, 0, 0, 255};
    big.addTriangle(huge, o, s, nullptr, 1.0f, {0, 0, 10, 10});
    EXPECT_TRUE(big.at(8, 2));
    EXPECT_FALSE(big.at(2, 8));
}

TEST(Coverage, InvertAndIntersectCombineMasks) {
    CoverageMap m = fromPredicate({0, 0, 10, 10}, [](int x, int) { return x < 5; });
    m.invert();
    m.intersectWith({{0, 0, 10, 3}, {8, 8, 100, 100}});
    EXPECT_FALSE(m.at(2, 1));
    EXPECT_TRUE(m.at(7, 1));
    EXPECT_FALSE(m.at(7, 5));
    EXPECT_TRUE(m.at(9, 9));
    EXPECT_EQ(boundsOf(m.toRects()), (PixelRect{5, 0, 5, 10}));
}

// Masked content cut for a float rasteriser: the pieces must cover exactly the points of the
// content that lie in the rectangles, once each, with the content's own texture coordinates and
// colours there. Points are tested on a grid offset from pixel centres and edges, so no point
// lies on an edge by accident.
namespace clipping {

// A rounded panel's mask: many rows of different width in the corners.
std::vector<PixelRect> roundedRects() {
    const int r = 12;
    CoverageMap m = fromPredicate({5, 5, 60, 40}, [&](int x, int y) {
        int cx = std::clamp(x, 5 + r, 64 - r), cy = std::clamp(y, 5 + r, 44 - r);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    });
    return m.toRects();
}

// Texture coordinates and colours as one affine map of the position, so that every correct
// piece vertex can be checked against it.
ContentVertex at(float x, float y) {
    ContentVertex v;
    v.x = x, v.y = y;
    v.u = 0.1f + 0.011f * x + 0.002f * y, v.v = 0.05f + 0.003f * x + 0.013f * y;
    v.r = 200, v.g = 40, v.b = 90, v.a = 230;
    return v;
}

struct Content {
    const char* name;
    std::vector<ContentVertex> vertices;
    std::vector<int> indices;
    enum { Kept, Cut, Dropped } expect;
};

// Two triangles of a quad in the renderer's order: lower left, lower right, upper left, upper
// right, triangles (0 1 2) and (2 1 3); y grows downwards, so "upper" is the smaller y.
Content quad(const char* name, ContentVertex ll, ContentVertex lr, ContentVertex ul, ContentVertex ur,
             decltype(Content::expect) e) {
    return Content{name, {ll, lr, ul, ur}, {0, 1, 2, 2, 1, 3}, e};
}

Content rotatedQuad(const char* name, float cx, float cy, float hw, float hh, float degrees) {
    const float c = std::cos(degrees * 3.14159265f / 180), s = std::sin(degrees * 3.14159265f / 180);
    auto corner = [&](float dx, float dy) { return at(cx + dx * c - dy * s, cy + dx * s + dy * c); };
    return quad(name, corner(-hw, hh), corner(hw, hh), corner(-hw, -hh), corner(hw, -hh), Content::Cut);
}

bool inside(double px, double py, const ContentVertex& a, const ContentVertex& b, const ContentVertex& c) {
    auto e = [&](const ContentVertex& p, const ContentVertex& q) { return (q.x - p.x) * (py - p.y) - (q.y - p.y) * (px - p.x); };
    double e0 = e(a, b), e1 = e(b, c), e2 = e(c, a);
    return (e0 > 0 && e1 > 0 && e2 > 0) || (e0 < 0 && e1 < 0 && e2 < 0);
}

TEST(MaskClipper, FloatPiecesCoverTheContentInsideTheRectanglesOnceWithItsOwnTexels) {
    const std::vector<PixelRect> rects = roundedRects();
    const ContentVertex nan = at(NAN, 20);
    const std::vector<Content> cases = {
        {"a triangle in the plain middle", {at(20.3f, 18.6f), at(44.7f, 21.2f), at(30.1f, 33.9f)}, {0, 1, 2}, Content::Kept},
        {"a triangle across a rounded corner", {at(2.3f, 3.1f), at(30.6f, 8.4f), at(9.2f, 27.7f)}, {0, 1, 2}, Content::Cut},
        {"a triangle covering a whole corner's rows", {at(-20.2f, -10.4f), at(40.3f, -9.1f), at(-8.6f, 50.9f)}, {0, 1, 2}, Content::Cut},
        {"a triangle outside every rectangle", {at(0.2f, 0.3f), at(6.1f, 0.4f), at(0.3f, 5.2f)}, {0, 1, 2}, Content::Dropped},
        {"a triangle with a corner that is not a number", {nan, at(30.6f, 8.4f), at(9.2f, 27.7f)}, {0, 1, 2}, Content::Dropped},
        quad("an upright quad across a corner", at(48.3f, 52.6f), at(70.2f, 52.6f), at(48.3f, 31.4f), at(70.2f, 31.4f),
             Content::Cut),
        quad("an upright quad in the plain middle", at(20.5f, 30.5f), at(45.5f, 30.5f), at(20.5f, 12.5f), at(45.5f, 12.5f),
             Content::Kept),
        rotatedQuad("a rotated quad across a corner", 14.4f, 38.7f, 9.3f, 6.1f, 27),
        rotatedQuad("a rotated quad across the opposite corner", 57.1f, 9.6f, 11.2f, 7.7f, -41),
        // A fan of triangles sharing their corners, as a mesh is drawn.
        {"a mesh across a corner",
         {at(12.3f, 14.1f), at(1.4f, 3.2f), at(18.8f, 1.7f), at(26.2f, 9.9f), at(24.6f, 26.3f), at(3.3f, 24.8f)},
         {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 1},
         Content::Cut},
    };
    for (const Content& c : cases) {
        SCOPED_TRACE(c.name);
        MaskClipper clipper;
        clipper.cut(RasterRules{}, rects, c.vertices.data(), static_cast<uint32_t>(c.vertices.size()), c.indices.data(),
                    static_cast<uint32_t>(c.indices.size()));
        const auto& out = clipper.vertices();
        const auto& idx = clipper.indices();
        ASSERT_EQ(idx.size() % 3, 0u);
        if (c.expect == Content::Kept) {
            EXPECT_EQ(idx, c.indices);
            EXPECT_EQ(out.size(), c.vertices.size());
            EXPECT_EQ(clipper.trianglesCut(), 0u);
        } else if (c.expect == Content::Dropped) {
            EXPECT_TRUE(idx.empty());
        } else {
            EXPECT_GT(clipper.trianglesCut(), 0u);
            EXPECT_EQ(clipper.piecesMade() * 3, static_cast<uint32_t>(idx.size()) - 3 * (static_cast<uint32_t>(c.indices.size()) / 3 - clipper.trianglesCut()));
        }
        // New vertices carry the content's texture coordinates and colour at their place.
        for (size_t i = c.vertices.size(); i < out.size(); ++i) {
            const ContentVertex want = at(out[i].x, out[i].y);
            EXPECT_NEAR(out[i].u, want.u, 1e-4f) << "vertex " << i;
            EXPECT_NEAR(out[i].v, want.v, 1e-4f) << "vertex " << i;
            EXPECT_EQ(out[i].a, want.a);
        }
        // Each point: as many pieces over it as the content has there inside the rectangles.
        size_t covered = 0;
        for (double py = -25.37; py < 60; py += 0.5)
            for (double px = -25.41; px < 75; px += 0.5) {
                bool inRect = false;
                for (const PixelRect& r : rects) inRect |= px >= r.x && px < r.right() && py >= r.y && py < r.bottom();
                int want = 0, got = 0;
                for (size_t k = 0; k + 2 < c.indices.size(); k += 3)
                    want += inRect && inside(px, py, c.vertices[static_cast<size_t>(c.indices[k])],
                                             c.vertices[static_cast<size_t>(c.indices[k + 1])],
                                             c.vertices[static_cast<size_t>(c.indices[k + 2])]);
                for (size_t k = 0; k < idx.size(); k += 3)
                    got += inside(px, py, out[static_cast<size_t>(idx[k])], out[static_cast<size_t>(idx[k + 1])],
                                  out[static_cast<size_t>(idx[k + 2])]);
                ASSERT_EQ(got, want) << "at " << px << ", " << py;
                covered += got;
            }
        if (c.expect != Content::Dropped) {
            EXPECT_GT(covered, 50u);
        }
    }
}

// On the software renderer, pieces of a cut triangle must never look like the upright pairs it
// draws as scaled copies: a rotated picture's piece that is a whole rectangle would otherwise be
// drawn with its texels upright.
TEST(MaskClipper, SoftwarePiecesOfATriangleShareNoCorners) {
    const std::vector<PixelRect> rects = {{10, 10, 4, 4}, {10, 14, 6, 1}};
    const ContentVertex tri[3] = {at(0, 0), at(40, 2), at(2, 40)};
    const int idx[3] = {0, 1, 2};
    MaskClipper clipper;
    RasterRules sw;
    sw.software = true;
    sw.textureW = sw.textureH = 64;
    clipper.cut(sw, rects, tri, 3, idx, 3);
    const auto& out = clipper.indices();
    ASSERT_GE(out.size(), 12u); // the first rectangle whole: two triangles at least
    for (size_t k = 0; k + 5 < out.size(); k += 3)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NE(out[k + static_cast<size_t>(i)], out[k + 3 + static_cast<size_t>(j)]);
    for (const ContentVertex& v : clipper.vertices()) {
        EXPECT_GE(v.u, 0.0f);
        EXPECT_LE(v.u, 1.0f);
        EXPECT_EQ(v.x, std::round(v.x)); // whole pixels, so the renderer draws them where they are
    }
}

} // namespace clipping

} // namespace
