#pragma once
// Solid shapes drawn in the node's coordinates: dots, rectangles, circles, lines, segments with
// round ends, triangles and polygons (concave ones too), kept until clear(). Colours are
// straight-alpha Color4F; the node's displayed opacity and colour tint everything it draws.
//
// Built for long finger trails: shapes are kept as batched triangles (one draw command per
// 65,535 vertices), and the world-space copy handed to the renderer is kept between frames. A
// frame only transforms the shapes added since the last one, unless the node moved or its tint
// changed; clear() drops everything in one call and keeps the buffers for the next stroke.
#include <cstdint>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"

namespace eng {

class DrawNode : public Node {
public:
    static DrawNode* create();

    void drawDot(const Vec2& pos, float radius, const Color4F& color);
    void drawPoint(const Vec2& pos, float pointSize, const Color4F& color);
    // A line of the current line width (in points).
    void drawLine(const Vec2& from, const Vec2& to, const Color4F& color);
    // A line `2 * radius` thick with round ends.
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    // angle in radians turns the segments; segments at least 3.
    void drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool drawLineToCenter,
                    float scaleX, float scaleY, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool drawLineToCenter,
                    const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments, float scaleX, float scaleY,
                         const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments, const Color4F& color);
    void drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color);
    // Filled polygon with an optional border of borderWidth points centred on its edges.
    void drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    void drawSolidPoly(const Vec2* verts, int count, const Color4F& color);
    void drawPoly(const Vec2* verts, int count, bool closePolygon, const Color4F& color);
    void clear();

    void setLineWidth(float w) { lineWidth_ = w > 0 ? w : 1.0f; }
    float getLineWidth() const { return lineWidth_; }
    void setBlendMode(BlendMode m) { blend_ = m; }
    BlendMode getBlendMode() const { return blend_; }
    // Vertices stored (for tests and diagnostics).
    size_t getVertexCount() const;
    // Dots drawn since the last clear().
    size_t getDotCount() const { return dots_; }
    // Vertices transformed into world space by the last draw (diagnostics: 0 for a frame in
    // which nothing was added and nothing moved).
    size_t getVerticesTransformedLastDraw() const { return transformedLastDraw_; }

    void draw(Renderer& renderer, const Affine& transform) override;

private:
    // Shapes are kept in chunks small enough for 16-bit indices.
    struct Chunk {
        std::vector<Vertex> vertices;
        std::vector<uint16_t> indices;
        std::vector<Vertex> world; // vertices[0, world.size()) in world space, tinted
    };
    // Starts a shape of n vertices; returns the chunk and the index of its first vertex.
    Chunk& reserve(size_t n, uint16_t& base);
    void addFan(const std::vector<Vec2>& convex, const Color4B& c);
    void addQuadLine(const Vec2& a, const Vec2& b, float halfWidth, bool squareEnds, const Color4B& c);

    std::vector<Chunk> chunks_;
    size_t used_ = 0; // chunks_[0, used_) hold shapes; the rest are kept buffers
    size_t dots_ = 0;
    float lineWidth_ = 1.0f;
    BlendMode blend_ = BlendMode::Normal;
    // What the world-space copies were made with.
    Affine worldTransform_;
    Color3B worldColor_;
    uint8_t worldOpacity_ = 255;
    size_t transformedLastDraw_ = 0;
};

} // namespace eng
