#pragma once
// A texture atlas in the .atlas text format: pages (pictures) and the named regions packed in
// them. Both the older layout ("xy:", "size:", "orig:", "offset:") and the newer one ("bounds:",
// "offsets:") are read.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace skel {

class TextureLoader;

enum class AtlasFilter { Nearest, Linear, MipMap, MipMapNearestNearest, MipMapLinearNearest, MipMapNearestLinear,
                         MipMapLinearLinear };
enum class AtlasWrap { ClampToEdge, Repeat };

struct AtlasPage {
    std::string name;
    int width = 0, height = 0;
    std::string format;
    AtlasFilter minFilter = AtlasFilter::Nearest, magFilter = AtlasFilter::Nearest;
    AtlasWrap uWrap = AtlasWrap::ClampToEdge, vWrap = AtlasWrap::ClampToEdge;
    bool pma = false;
    float scale = 1;
    void* rendererObject = nullptr; // the texture, owned by the atlas's loader
};

struct AtlasRegion {
    std::string name;
    AtlasPage* page = nullptr;
    int x = 0, y = 0;                // top-left corner in the page, pixels
    int width = 0, height = 0;       // packed picture, unrotated
    int originalWidth = 0, originalHeight = 0;
    float offsetX = 0, offsetY = 0;  // packed picture inside the original, from its lower left
    int degrees = 0;                 // 0, 90, 180 or 270: stored turned counter-clockwise by this
    int index = -1;
    float u = 0, v = 0, u2 = 0, v2 = 0;

    // Page coordinates of a point of the packed picture (s, t in 0 … 1, t downwards).
    void packedUV(float s, float t, float& outU, float& outV) const;
    // Page coordinates of a point of the original, untrimmed picture (s, t in 0 … 1, t downwards).
    void imageUV(float s, float t, float& outU, float& outV) const;
};

class Atlas {
public:
    // Atlas text above this size is refused before it is read (a real atlas is a few kilobytes;
    // a file from the archive must not make the game hold an unbounded list of regions).
    static constexpr size_t kMaxInputBytes = 16u << 20;

    // Parses atlas text. Page pictures are looked for in `dir` and loaded through `loader` (may be
    // null: no textures). Null with a reason in *error when the text is malformed or too large.
    static std::unique_ptr<Atlas> parse(std::string_view text, const std::string& dir, TextureLoader* loader,
                                        std::string* error = nullptr);
    ~Atlas();
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;

    // The first region with this name, or null.
    AtlasRegion* findRegion(std::string_view name) const;
    const std::vector<std::unique_ptr<AtlasPage>>& getPages() const { return pages_; }
    const std::vector<std::unique_ptr<AtlasRegion>>& getRegions() const { return regions_; }

private:
    Atlas() = default;
    std::vector<std::unique_ptr<AtlasPage>> pages_;
    std::vector<std::unique_ptr<AtlasRegion>> regions_;
    TextureLoader* loader_ = nullptr;
};

} // namespace skel
