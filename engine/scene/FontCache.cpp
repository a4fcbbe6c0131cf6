#include "engine/scene/FontCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include "engine/base/Log.h"

namespace eng {

namespace {
std::string& defaultFontSlot() {
    static std::string path = [] {
        const char* candidates[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
        for (const char* c : candidates)
            if (FILE* f = std::fopen(c, "rb")) {
                std::fclose(f);
                return std::string(c);
            }
        return std::string();
    }();
    return path;
}

bool ensureTtf() {
    if (TTF_WasInit()) return true;
    if (TTF_Init() != 0) {
        log("FontCache: TrueType rendering unavailable: %s", TTF_GetError());
        return false;
    }
    return true;
}
} // namespace

FontCache& FontCache::instance() {
    static FontCache c;
    return c;
}

FontCache::~FontCache() { clear(); }

void FontCache::setDefaultFontFile(const std::string& path) { defaultFontSlot() = path; }
const std::string& FontCache::getDefaultFontFile() { return defaultFontSlot(); }

void FontCache::clear() {
    for (auto& [key, e] : fonts_)
        if (e.font && TTF_WasInit()) TTF_CloseFont(e.font);
    fonts_.clear();
    files_.clear();
    loggedMissing_.clear();
}

std::shared_ptr<Data> FontCache::bytesFor(const std::string& file) {
    auto it = files_.find(file);
    if (it != files_.end()) return it->second;
    auto bytes = std::make_shared<Data>(FileUtils::getInstance()->getDataFromFile(file));
    if (bytes->empty()) return nullptr;
    files_[file] = bytes;
    return bytes;
}

TTF_Font* FontCache::open(const std::string& file, int size, const FontStyle& style) {
    Key key(file, size, style);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second.font;
    if (!ensureTtf()) return nullptr;
    auto bytes = bytesFor(file);
    TTF_Font* font = nullptr;
    if (bytes) {
        SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
        if (rw) font = TTF_OpenFontRW(rw, 1, size);
    }
    if (!font) {
        // Logged once per file; later requests try again (the file may be extracted later).
        if (!loggedMissing_.count(file))
            log("FontCache: cannot open font %s: %s", file.c_str(), bytes ? TTF_GetError() : "file missing or empty");
        loggedMissing_.insert(file);
        files_.erase(file);
        return nullptr;
    }
    int ttfStyle = TTF_STYLE_NORMAL;
    if (style.bold) ttfStyle |= TTF_STYLE_BOLD;
    if (style.italic) ttfStyle |= TTF_STYLE_ITALIC;
    TTF_SetFontStyle(font, ttfStyle);
    if (style.outline > 0) TTF_SetFontOutline(font, style.outline);
    fonts_[key] = Entry{font, bytes};
    return font;
}

TTF_Font* FontCache::get(const std::string& file, int size, const FontStyle& style, bool* usedFallback) {
    if (size < 1) size = 1;
    if (usedFallback) *usedFallback = false;
    if (!file.empty())
        if (TTF_Font* f = open(file, size, style)) return f;
    if (usedFallback) *usedFallback = true;
    const std::string& fallback = getDefaultFontFile();
    if (fallback.empty() || fallback == file) return nullptr;
    return open(fallback, size, style);
}

bool FontCache::isUsable(const std::string& file) {
    if (file.empty()) return false;
    return open(file, 12, FontStyle{}) != nullptr;
}

} // namespace eng
