// The text back end on SDL_ttf. Fonts are opened from memory so that font files read (and
// decrypted) by the file utilities work; the rendered text is handed out as plain RGBA bytes.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstring>

#include "engine/base/Log.h"
#include "engine/scene/text/FontRasterizer.h"

namespace eng {

namespace {

// Owns the open font and shares the bytes it reads from.
class SdlRasterFont : public RasterFont {
public:
    SdlRasterFont(TTF_Font* font, std::shared_ptr<const Data> bytes) : font_(font), bytes_(std::move(bytes)) {}
    // This body runs before bytes_ is released, so the font is closed while its data still exists.
    ~SdlRasterFont() override {
        // Closing after TTF_Quit would touch freed library state.
        if (TTF_WasInit()) TTF_CloseFont(font_);
    }
    // A copy would close the same font a second time.
    SdlRasterFont(const SdlRasterFont&) = delete;
    SdlRasterFont& operator=(const SdlRasterFont&) = delete;

    std::optional<int> textWidth(const std::string& utf8) override {
        int w = 0, h = 0;
        if (TTF_SizeUTF8(font_, utf8.c_str(), &w, &h) != 0) return std::nullopt;
        return w;
    }
    int lineSkip() const override { return TTF_FontLineSkip(font_); }
    int height() const override { return TTF_FontHeight(font_); }

    bool render(const std::string& utf8, const Color3B& color, TextBitmap& out) override {
        SDL_Surface* src = TTF_RenderUTF8_Blended(font_, utf8.c_str(), SDL_Color{color.r, color.g, color.b, 255});
        if (!src) return false;
        // RGBA32 names the byte order R, G, B, A in memory on both little and big endian machines,
        // which is what TextBitmap promises.
        SDL_Surface* s = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(src);
        if (!s) return false;
        out.width = s->w;
        out.height = s->h;
        out.rgba.resize(static_cast<size_t>(s->w) * s->h * 4);
        SDL_LockSurface(s);
        // Rows are copied one by one because a surface row may be padded: 5 pixels need 20 bytes,
        // but pitch can be larger.
        for (int y = 0; y < s->h; ++y)
            std::memcpy(out.rgba.data() + static_cast<size_t>(y) * s->w * 4,
                        static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
                        static_cast<size_t>(s->w) * 4);
        SDL_UnlockSurface(s);
        SDL_FreeSurface(s);
        return true;
    }

private:
    TTF_Font* font_;
    std::shared_ptr<const Data> bytes_; // SDL_ttf reads glyphs from these bytes while the font is open
};

class SdlFontRasterizer : public FontRasterizer {
public:
    // A failed start is not remembered, so each later call tries again and logs again.
    bool ready() override {
        if (TTF_WasInit()) return true;
        if (TTF_Init() != 0) {
            log("FontCache: TrueType rendering unavailable: %s", TTF_GetError());
            return false;
        }
        return true;
    }

    std::unique_ptr<RasterFont> open(std::shared_ptr<const Data> bytes, int size, const FontStyle& style,
                                     std::string& error) override {
        TTF_Font* font = nullptr;
        if (bytes) {
            // SDL does not copy this memory; the shared pointer handed to the font below keeps it
            // valid.
            SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
            // The 1 lets SDL_ttf close the stream itself, also when opening fails, so it must not
            // be freed here.
            if (rw) font = TTF_OpenFontRW(rw, 1, size);
        }
        if (!font) {
            error = TTF_GetError();
            return nullptr;
        }
        // Styles are bit flags, so bold and italic can be set together.
        int ttfStyle = TTF_STYLE_NORMAL;
        if (style.bold) ttfStyle |= TTF_STYLE_BOLD;
        if (style.italic) ttfStyle |= TTF_STYLE_ITALIC;
        TTF_SetFontStyle(font, ttfStyle);
        if (style.outline > 0) TTF_SetFontOutline(font, style.outline);
        return std::make_unique<SdlRasterFont>(font, std::move(bytes));
    }
};

} // namespace

FontRasterizer& fontRasterizer() {
    // Built on the first call and shared by all callers; it does not start SDL_ttf until ready is
    // called.
    static SdlFontRasterizer r;
    return r;
}

} // namespace eng
