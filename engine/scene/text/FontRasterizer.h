#pragma once
// Measuring and rendering text in a TrueType font: the part of text drawing that needs a font
// library. Declared here, implemented by the text back end (engine/scene/text/sdl/ on SDL_ttf);
// the font cache and labels use only this.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/base/Types.h"
#include "engine/platform/FileUtils.h"

namespace eng {

struct FontStyle {
    bool bold = false;
    bool italic = false;
    int outline = 0; // outline thickness in pixels, 0 for none
    bool operator<(const FontStyle& o) const {
        return std::tie(bold, italic, outline) < std::tie(o.bold, o.italic, o.outline);
    }
};

// Rendered text: RGBA bytes, straight alpha, rows from the top, no padding between rows.
struct TextBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// One font at one size and style, open for as long as the object lives.
class RasterFont {
public:
    virtual ~RasterFont() = default;
    // Width in pixels of `utf8` set on one line; nothing when the text cannot be measured.
    virtual std::optional<int> textWidth(const std::string& utf8) = 0;
    // Distance between the tops of consecutive lines.
    virtual int lineSkip() const = 0;
    // Height of one line.
    virtual int height() const = 0;
    // `utf8` on one line, anti-aliased, in `color` (its alpha is ignored: glyph coverage makes the
    // alpha). False, leaving `out` untouched, when nothing could be rendered.
    virtual bool render(const std::string& utf8, const Color3B& color, TextBitmap& out) = 0;
};

class FontRasterizer {
public:
    virtual ~FontRasterizer() = default;
    // True once the font library is running; starts it on the first call, logging when it cannot.
    virtual bool ready() = 0;
    // The font held in `bytes` (kept alive by the font) at `size` points with `style`; null, with
    // the library's reason in `error`, when the bytes are not a usable font.
    virtual std::unique_ptr<RasterFont> open(std::shared_ptr<const Data> bytes, int size, const FontStyle& style,
                                             std::string& error) = 0;
};

// The rasterizer of the text back end linked into the engine.
FontRasterizer& fontRasterizer();

} // namespace eng
