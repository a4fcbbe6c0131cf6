/*
 * Serves fonts from one process-wide cache and falls back to a default font when the requested one
 * will not open. get() tries the requested file and then the default through open(), which looks
 * for an already opened font, otherwise obtains the file's bytes from bytesFor() and hands them to
 * the rasterizer. Sizes and styles of one file share one byte buffer. Failures are not cached, so
 * a later request tries again.
 */
#include "engine/scene/FontCache.h"

#include <cstdio>

#include "engine/base/Log.h"

namespace eng {

namespace {
std::string& defaultFontSlot() {
    // The probe runs once, on first use of the slot; a path set later replaces its result.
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
} // namespace

FontCache& FontCache::instance() {
    static FontCache c;
    return c;
}

FontCache::~FontCache() { clear(); }

void FontCache::setDefaultFontFile(const std::string& path) { defaultFontSlot() = path; }
const std::string& FontCache::getDefaultFontFile() { return defaultFontSlot(); }

void FontCache::clear() {
    // Pointers handed out by get() dangle after this.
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

RasterFont* FontCache::open(const std::string& file, int size, const FontStyle& style) {
    Key key(file, size, style);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second.get();
    FontRasterizer& rasterizer = fontRasterizer();
    // Checked before reading, so a back end that is not ready yet does not get the file reported
    // as missing.
    if (!rasterizer.ready()) return nullptr;
    auto bytes = bytesFor(file);
    std::unique_ptr<RasterFont> font;
    std::string error = "file missing or empty";
    if (bytes) font = rasterizer.open(bytes, size, style, error);
    if (!font) {
        // Logged once per file; later requests try again (the file may be extracted later).
        if (!loggedMissing_.count(file)) log("FontCache: cannot open font %s: %s", file.c_str(), error.c_str());
        loggedMissing_.insert(file);
        // Dropping the bytes makes the next attempt read the file again.
        files_.erase(file);
        return nullptr;
    }
    RasterFont* f = font.get();
    fonts_[key] = std::move(font);
    return f;
}

RasterFont* FontCache::get(const std::string& file, int size, const FontStyle& style, bool* usedFallback) {
    if (size < 1) size = 1;
    if (usedFallback) *usedFallback = false;
    if (!file.empty())
        if (RasterFont* f = open(file, size, style)) return f;
    if (usedFallback) *usedFallback = true;
    const std::string& fallback = getDefaultFontFile();
    // When the default itself was requested it has just failed, so it is not tried twice.
    // usedFallback stays true even though the result is null.
    if (fallback.empty() || fallback == file) return nullptr;
    return open(fallback, size, style);
}

bool FontCache::isUsable(const std::string& file) {
    if (file.empty()) return false;
    // The probe leaves a size 12 font in the cache.
    return open(file, 12, FontStyle{}) != nullptr;
}

} // namespace eng
