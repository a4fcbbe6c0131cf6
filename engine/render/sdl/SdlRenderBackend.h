#pragma once
// The render back end on SDL_Renderer: a window (accelerated renderer, software as fallback) or
// an off-screen surface drawn by SDL's software renderer (headless runs and tests; it needs no
// video subsystem and no display).
//
// A frame: clear to black, viewport = the view's design area (letterbox bars stay black),
// design points mapped to pixels with y pointing down, every draw command rasterised with
// SDL_RenderGeometry in order. Clip rectangles become SDL clip rectangles. Stencil masks are
// pixel-exact: the mask is rasterised on the CPU into disjoint pixel rectangles (cached while the
// mask does not change); of the mask's part under the content's bounds (rectangles of equal span
// merged), a single rectangle becomes the clip rectangle, and across several the content's
// triangles are cut to the rectangles on the CPU: one submission per draw command either way.
//
// Premultiplied-alpha textures are uploaded divided back to straight alpha. Two-colour tint is
// drawn on any SDL renderer, shaders or not: a tinted command is submitted twice, as usual and
// then with the texture's dark companion (inverted colours, made from the pixels on first use and
// kept and freed with the texture) added with the dark colour.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/base/Types.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/sdl/StencilCoverage.h"

struct SDL_Renderer;
struct SDL_Vertex;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Window;

namespace eng {

class Renderer;
class Texture2D;
struct DrawCommand;
class View;

class SdlRenderBackend : public RenderBackend {
public:
    // A window of frameSize pixels; null (with a log line) when no window can be made.
    static std::unique_ptr<SdlRenderBackend> createWindow(const std::string& title, Size frameSize);
    // An off-screen frame of frameSize pixels; null only when the size is not positive.
    static std::unique_ptr<SdlRenderBackend> createHeadless(Size frameSize);
    ~SdlRenderBackend() override;
    SdlRenderBackend(const SdlRenderBackend&) = delete;
    SdlRenderBackend& operator=(const SdlRenderBackend&) = delete;

    void present(const Renderer& renderer, const View& view) override;
    bool saveScreenshot(const std::string& path) override;
    bool hasWindow() const override { return window_ != nullptr; }

    // The last presented frame as RGBA bytes, rows from the top; false before the first frame.
    bool readPixels(std::vector<uint8_t>& rgba, int& width, int& height);
    // One pixel of the last presented frame (origin top left); transparent black outside.
    Color4B pixelAt(int x, int y);
    // Output size in pixels (the window's drawable size or the off-screen surface's size).
    Size getOutputSize() const;

    SDL_Window* getWindow() const { return window_; }
    SDL_Renderer* getSdlRenderer() const { return renderer_; }

    // Counters of the last frame (for benchmarks and tests of the stencil path).
    struct FrameStats {
        uint32_t commands = 0;     // draw commands in the list
        uint32_t submissions = 0;  // SDL_RenderGeometry calls made
        uint32_t textureChanges = 0; // commands whose texture or blend differs from the previous one
        uint32_t stencilRects = 0; // rectangles of all stencil masks used
        uint32_t masksRasterised = 0; // masks computed this frame (not taken from the cache)
        uint32_t trianglesCut = 0;    // masked triangles cut to their mask's rectangles
        uint32_t pieceTriangles = 0;  // triangles their pieces make
    };
    const FrameStats& getFrameStats() const { return stats_; }

    // How masked content is drawn. Cut is the back end's way; the others are references the
    // tests compare it with (on SDL's software renderer they may take different texels: see
    // RasterRules).
    enum class MaskDrawing {
        WholeMask,  // once per rectangle of the whole mask, the rectangle as the clip
        PerRectangle, // once per rectangle of the mask's part under the content, likewise
        Cut,        // the content's triangles cut to that part's rectangles, one submission
    };
    void setMaskDrawing(MaskDrawing m) { maskDrawing_ = m; }

    bool prepareTexture(Texture2D* texture) override { return textureFor(texture) != nullptr; }

private:
    SdlRenderBackend() = default;
    SDL_Texture* textureFor(Texture2D* texture);

    SDL_Texture* darkTextureFor(Texture2D* texture);
    void forgetTexture(Texture2D* texture);
    const std::vector<PixelRect>& stencilRects(const Renderer& renderer, int index);
    bool ensureFrameTarget(int w, int h);

    struct MaskCacheEntry {
        std::vector<uint8_t> key;
        std::vector<PixelRect> rects;
        bool used = false;
    };
    struct Mapping {
        float sx = 1, sy = 1, ox = 0, oy = 0; // pixel = (x * sx + ox, oy - y * sy), viewport-relative
        PixelRect viewport;                   // in output pixels
    };
    PixelRect clipToPixels(const Rect& r) const;
    // The parts of `rects` inside `area`, with vertically adjacent parts of equal span joined.
    void rectsWithin(const std::vector<PixelRect>& rects, const PixelRect& area, std::vector<PixelRect>& out);
    // Draws a command's triangles cut to drawRects_ in one submission.
    void drawCut(const DrawCommand& c, SDL_Texture* texture, const SDL_Vertex* vertices, const std::vector<int>& local);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;   // headless frame
    SDL_Texture* frameTarget_ = nullptr; // window frame, kept so screenshots see the last frame
    int targetW_ = 0, targetH_ = 0;
    bool presented_ = false;
    bool ownsVideo_ = false;
    std::unordered_set<Texture2D*> uploaded_;

    Mapping map_;
    std::vector<MaskCacheEntry> maskCache_;
    std::vector<int> frameMasks_; // per stencil of the frame: index into maskCache_, -1 unknown
    std::vector<std::vector<uint8_t>> frameKeys_;
    FrameStats stats_;
    MaskDrawing maskDrawing_ = MaskDrawing::Cut;
    bool software_ = false; // SDL's software renderer (see RasterRules)
    // Per-frame scratch, kept so a steady frame allocates nothing.
    std::vector<SDL_Vertex> frameVertices_;
    std::vector<SDL_Vertex> darkVertices_;
    std::vector<int> localIndices_;
    std::vector<PixelRect> drawRects_, rectParts_;
    MaskClipper clipper_;
    std::vector<ContentVertex> contentVertices_;
    std::vector<SDL_Vertex> cutVertices_;

    friend struct SdlTextureSlots;
};

} // namespace eng
