#include <gtest/gtest.h>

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

} // namespace
