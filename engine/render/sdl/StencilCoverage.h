#pragma once
// Turns a stencil mask of the draw list into the set of output pixels where masked content may
// show, as a list of disjoint pixel rectangles. The back end then draws masked content once per
// rectangle with that rectangle as the clip: pixel-exact on every SDL renderer (the software
// renderer has no stencil buffer and no custom blend modes), at the cost of one draw per
// rectangle. Masks are rasterised on the CPU from the textures' pixels in memory, so nothing is
// read back from the GPU.
#include <cstdint>
#include <vector>

namespace eng {

class Texture2D;

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0; // origin top left, in pixels
    bool empty() const { return w <= 0 || h <= 0; }
    int right() const { return x + w; }
    int bottom() const { return y + h; }
    PixelRect intersect(const PixelRect& o) const;
    bool operator==(const PixelRect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

// A mask vertex already mapped to output pixels.
struct MaskVertex {
    float x, y;
    float u, v;
    uint8_t alpha;
};

// A coverage bitmap over one rectangle of the output.
class CoverageMap {
public:
    explicit CoverageMap(const PixelRect& area);
    const PixelRect& area() const { return area_; }
    bool at(int x, int y) const; // output pixel coordinates; false outside the area

    // Marks the pixels whose centres lie in the triangle and whose alpha (texture alpha times
    // vertex alpha; vertex alpha alone without a texture) is above threshold * 255. A threshold
    // of 1 or more counts the bare geometry, whatever its alpha. `clip` limits the pixels.
    void addTriangle(const MaskVertex& a, const MaskVertex& b, const MaskVertex& c, const Texture2D* texture,
                     float threshold, const PixelRect& clip);
    void invert();
    // Keeps only pixels that also lie in one of the rectangles.
    void intersectWith(const std::vector<PixelRect>& rects);
    // Disjoint rectangles covering exactly the marked pixels: runs per row, merged downwards
    // while a run repeats unchanged.
    std::vector<PixelRect> toRects() const;

private:
    PixelRect area_;
    std::vector<uint8_t> bits_;
};

// Bounding box of the rectangles (empty when there are none).
PixelRect boundsOf(const std::vector<PixelRect>& rects);

} // namespace eng
