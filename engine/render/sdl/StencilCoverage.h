#pragma once
// Turns a stencil mask of the draw list into the set of output pixels where masked content may
// show, as a list of disjoint pixel rectangles, and cuts masked content to those rectangles on
// the CPU so that it reaches the renderer in one submission (SDL's software renderer has no
// stencil buffer and no custom blend modes, and a clip rectangle per rectangle of the mask
// would cost one submission each). Masks are rasterised on the CPU from the textures' pixels
// in memory, so nothing is read back from the GPU.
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

// Disjoint rectangles with vertically adjacent ones of equal span joined (they cover exactly the
// same pixels); `parts` is reordered.
void joinRects(std::vector<PixelRect>& parts, std::vector<PixelRect>& out);

// A vertex of masked content in the mask's pixel space (y down).
struct ContentVertex {
    float x = 0, y = 0;
    uint8_t r = 0, g = 0, b = 0, a = 0;
    float u = 0, v = 0;
};

// How the renderer that draws the pieces turns vertices into pixels.
struct RasterRules {
    // False: a float rasteriser (every GPU renderer): a pixel is drawn when its centre lies in a
    // triangle, texture coordinates interpolated exactly. Pieces then draw exactly the pixels
    // and texels the uncut content draws through a clip rectangle.
    // True: SDL's software renderer. It cuts a triangle's corners to whole pixels and its
    // texture coordinates to whole texels (and pulls each triangle's highest texel row and
    // column in by one), and draws two consecutive triangles forming an upright rectangle of
    // one colour as a scaled copy of the texel rectangle between two of their corners. Such
    // rectangles are cut into the texel rectangles their clipped copies take (the pixels they
    // drew through a clip rectangle; flipped copies and copies reaching out of the target, which
    // it scales whole before clipping, only to the next texel); other triangles are cut from
    // their corners as that renderer sees them, new corners rounded to whole pixels and texels,
    // so near a cut a piece may take a texel next to the uncut triangle's.
    bool software = false;
    int textureW = 0, textureH = 0; // 0: untextured
};

// Cuts masked content to the disjoint rectangles of its mask. A triangle, or two sharing an edge,
// that shares no corner with others (a sprite) is cut by the rectangles under it, joined where
// they have one span there: as if it were drawn on its own through each of them as the clip.
// Triangles of a mesh are all cut by the rectangles given, so that they meet along the cuts.
// The result holds the input vertices followed by the pieces' vertices; triangles inside one
// rectangle keep their indices, triangles across rectangles are replaced by their pieces,
// triangles outside every rectangle are dropped. Piece triangles of a cut triangle have vertices
// of their own, so no two of them are taken for an upright rectangle.
class MaskClipper {
public:
    void cut(const RasterRules& rules, const std::vector<PixelRect>& rects, const ContentVertex* vertices,
             uint32_t vertexCount, const int* indices, uint32_t indexCount);
    const std::vector<ContentVertex>& vertices() const { return verts_; }
    const std::vector<int>& indices() const { return indices_; }
    // Triangles of the input that were cut, and the triangles their pieces make.
    uint32_t trianglesCut() const { return trianglesCut_; }
    uint32_t piecesMade() const { return piecesMade_; }

private:
    struct Point {
        double x, y;
        int corner; // 0..2: a corner of the triangle being cut, -1 otherwise
        int edge;   // 0..2: on the edge from corner `edge` to the next, -1 otherwise
        double t;   // where on that edge, from its lower end (by x, then y)
    };
    struct Corner {
        ContentVertex v;
        int su, sv; // texels on the software renderer
    };
    bool gatherRects(const int* first, const int* second);
    bool useAllRects();
    bool uprightPair(const int* first, const int* second, int& a, int& b, int& c, int& c2) const;
    void cutQuad(const int* first, const int* second, int a, int b, int c, int c2);
    void cutTriangle(const int* tri);
    static int commonEdge(const Point& p, const Point& q);
    void clipPolygon(int axis, double c, bool keepAbove);
    void emitPolygon(const ContentVertex* const v[3]);
    void emitRect(float x0, float y0, float x1, float y1, const ContentVertex& colour, const float uv[4][2]);

    RasterRules rules_;
    std::vector<PixelRect> rects_; // sorted by top edge
    std::vector<PixelRect> near_, scratchRects_; // those under the triangle being cut, joined
    const std::vector<PixelRect>* under_ = &rects_; // what the triangle being cut is cut by
    std::vector<uint32_t> uses_;                 // triangles using each vertex
    std::vector<ContentVertex> verts_;
    std::vector<int> indices_;
    // The triangle being cut: corners as the renderer rasterises them and, on the software
    // renderer, the texels it interpolates between them.
    double cx_[3] = {}, cy_[3] = {};
    double su_[3] = {}, sv_[3] = {};
    std::vector<Point> poly_, scratch_;
    std::vector<Corner> corners_;
    uint32_t trianglesCut_ = 0, piecesMade_ = 0;
};

} // namespace eng
