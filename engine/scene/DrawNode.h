#pragma once
// Solid shapes drawn in the node's coordinates: dots, rectangles, circles, lines, segments with
// round ends, triangles and polygons (concave ones too), kept until clear(). Colours are
// straight-alpha Color4F; the node's displayed opacity and colour tint everything it draws.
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

    void draw(Renderer& renderer, const Affine& transform) override;

private:
    // Shapes are kept in chunks small enough for 16-bit indices.
    struct Chunk {
        std::vector<Vertex> vertices;
        std::vector<uint16_t> indices;
    };
    // Starts a shape of n vertices; returns the chunk and the index of its first vertex.
    Chunk& reserve(size_t n, uint16_t& base);
    void addFan(const std::vector<Vec2>& convex, const Color4B& c);
    void addQuadLine(const Vec2& a, const Vec2& b, float halfWidth, bool squareEnds, const Color4B& c);

    std::vector<Chunk> chunks_;
    float lineWidth_ = 1.0f;
    BlendMode blend_ = BlendMode::Normal;
    std::vector<Vertex> scratch_;
};

} // namespace eng
