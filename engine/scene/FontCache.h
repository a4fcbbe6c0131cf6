#pragma once
// TrueType fonts opened through the text back end (FontRasterizer) from bytes read with the file
// utilities (so encrypted font files work), cached by (file, size, style). The bytes stay alive as
// long as any font made from them. A file that cannot be read or parsed is logged (once per file)
// and replaced by the default font when one exists; failing that the request yields null.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "engine/platform/FileUtils.h"
#include "engine/scene/text/FontRasterizer.h"

namespace eng {

class FontCache {
public:
    static FontCache& instance();

    // The font of `file` at `size` points with the style applied; null when neither the file nor
    // the default font can be opened. `usedFallback` (optional) tells whether the default font
    // stood in. The font stays owned by the cache.
    RasterFont* get(const std::string& file, int size, const FontStyle& style = {}, bool* usedFallback = nullptr);
    // True when `file` can be opened as a font (the default font does not count).
    bool isUsable(const std::string& file);

    // The font used when a requested file is missing; empty string for none.
    static void setDefaultFontFile(const std::string& path);
    static const std::string& getDefaultFontFile();

    // Closes every cached font (tests; a frame in progress must not hold a font).
    void clear();
    size_t size() const { return fonts_.size(); }

    ~FontCache();

private:
    FontCache() = default;
    RasterFont* open(const std::string& file, int size, const FontStyle& style);
    std::shared_ptr<Data> bytesFor(const std::string& file);

    using Key = std::tuple<std::string, int, FontStyle>;
    std::map<Key, std::unique_ptr<RasterFont>> fonts_; // each font holds on to its file's bytes
    std::map<std::string, std::shared_ptr<Data>> files_;
    std::set<std::string> loggedMissing_; // unusable files already reported
};

} // namespace eng
