#pragma once
// The draw list of one frame. Nodes append textured triangles in world design coordinates
// (origin at the lower left of the design area); a render back end rasterises the list.
// Building the list needs no display, so headless runs and benchmarks use it as it is.
#include <cstdint>
#include <vector>

#include "engine/base/Types.h"

namespace eng {

class Texture2D;

struct Vertex {
    Vec2 pos;
    Color4B color;
    Vec2 uv;
};

enum class BlendMode : uint8_t { Normal, Additive, Multiply, Screen };

struct DrawCommand {
    Texture2D* texture = nullptr; // null: solid colour
    BlendMode blend = BlendMode::Normal;
    int clipIndex = -1;           // index into Renderer::clips(), -1 for none
    int stencilIndex = -1;        // index into Renderer::stencils(), -1 for none
    uint32_t firstVertex = 0, vertexCount = 0;
    uint32_t firstIndex = 0, indexCount = 0;
    // Two-colour tint: index into Renderer::darkColors() of the dark colour of vertex
    // firstVertex (the rest follow in vertex order); -1 for none.
    int32_t firstDark = -1;
};

// A stencil mask: the draw commands [first, first+count) of `maskCommands` define where the
// content may show (pixels whose mask alpha is above the threshold), optionally inverted.
struct StencilMask {
    uint32_t firstCommand = 0, commandCount = 0;
    float alphaThreshold = 0.0f;
    bool inverted = false;
    int parent = -1;
};

class Renderer {
public:
    void clear();

    // Vertices in world design coordinates. Consecutive calls with the same texture, blend
    // mode, clip rectangle and stencil are merged into one command (one submission to the
    // back end).
    void addTriangles(Texture2D* texture, const Vertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                      uint32_t indexCount, BlendMode blend = BlendMode::Normal);
    // The same with a two-colour tint: the texture's dark parts are lifted towards `dark` (its rgb;
    // the vertices' colour is the light tint). Per texel: rgb = (1 - tex.rgb) * dark.rgb +
    // tex.rgb * light.rgb, alpha = tex.a * light.a, then blended as `blend` says. A back end that
    // draws this in two passes (light, then dark added) needs the commands' triangles not to cover
    // each other's pixels, so consecutive tinted calls merge only where they cannot: additive ones
    // always (adding is order-free), normal ones when the new call's bounds miss the command's.
    // (Within one call, triangles folding over each other get their dark after all the light.)
    void addTintedTriangles(Texture2D* texture, const Vertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                            uint32_t indexCount, Color4B dark, BlendMode blend = BlendMode::Normal);
    // Four corners in the order lower-left, lower-right, upper-left, upper-right.
    void addQuad(Texture2D* texture, const Vertex quad[4], BlendMode blend = BlendMode::Normal);

    // Axis-aligned clip rectangles in world design coordinates; nested clips intersect.
    void pushClipRect(const Rect& worldRect);
    void popClipRect();

    // Stencil masks: commands added between beginStencilMask and endStencilMask become the mask
    // (they are not drawn); content added until popStencil is clipped by it.
    void beginStencilMask(float alphaThreshold, bool inverted);
    void endStencilMask();
    void popStencil();

    // Off: every call makes its own command. The unmerged list is the reference the merged one
    // must draw identically to (tests).
    void setMergeCommands(bool on) { merge_ = on; }
    bool getMergeCommands() const { return merge_; }

    // Multiplies the alpha of everything added from now on (scene cross-fades).
    void setAlphaMultiplier(float m) { alphaMul_ = m; }
    float getAlphaMultiplier() const { return alphaMul_; }

    const std::vector<DrawCommand>& commands() const { return commands_; }
    const std::vector<DrawCommand>& maskCommands() const { return maskCommands_; }
    const std::vector<Vertex>& vertices() const { return vertices_; }
    const std::vector<Color4B>& darkColors() const { return darkColors_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    const std::vector<Rect>& clips() const { return clips_; }
    const std::vector<StencilMask>& stencils() const { return stencils_; }

private:
    bool sameClip(int a, int b) const;
    // Appends the call; true when it joined the last command. Tinted calls pass the call's
    // bounds; untinted ones get their own copy without the tint's checks.
    template <bool Tinted>
    bool append(Texture2D* texture, const Vertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                uint32_t indexCount, BlendMode blend, const Rect* bounds);

    std::vector<DrawCommand> commands_;
    std::vector<DrawCommand> maskCommands_;
    std::vector<Vertex> vertices_;
    std::vector<Color4B> darkColors_;
    Rect darkBounds_; // of the last command, when it has a dark tint
    std::vector<uint32_t> indices_;
    std::vector<Rect> clips_;
    std::vector<int> clipStack_;
    std::vector<StencilMask> stencils_;
    std::vector<int> stencilStack_;
    bool recordingMask_ = false;
    bool merge_ = true;
    float alphaMul_ = 1.0f;
};

} // namespace eng
