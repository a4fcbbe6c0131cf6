#pragma once
// A picture in memory: RGBA bytes (rows from the top), straight alpha unless marked premultiplied.
// Render back ends upload it lazily and keep their handle in the texture, so textures can be made
// without a display.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/platform/FileUtils.h"

namespace eng {

class Texture2D : public Ref {
public:
    // Decodes PNG (or any format the image back end reads) from file bytes; null on failure.
    static Texture2D* createWithImageData(const Data& bytes);
    static Texture2D* createWithPixels(int width, int height, std::vector<uint8_t> rgba);
    ~Texture2D() override;

    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    Size getContentSize() const { return Size(static_cast<float>(width_), static_cast<float>(height_)); }
    const std::vector<uint8_t>& getPixels() const { return pixels_; }
    uint8_t alphaAt(int x, int y) const;
    uint64_t getId() const { return id_; }
    // Bumped when the pixels change so back ends upload again.
    uint32_t getVersion() const { return version_; }
    void replacePixels(int width, int height, std::vector<uint8_t> rgba);

    void setLinearFilter(bool on) { linear_ = on; }
    bool isLinearFilter() const { return linear_; }
    // The colour bytes are already multiplied by alpha (as some exporters write them); back ends
    // draw such a texture as the straight-alpha picture it stands for.
    void setPremultipliedAlpha(bool on);
    bool hasPremultipliedAlpha() const { return premultiplied_; }

    // Back-end cache: one handle, freed with the given function when the texture goes.
    void* backendHandle = nullptr;
    uint32_t backendVersion = 0;
    std::function<void(void*)> backendRelease;

private:
    Texture2D() = default;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
    uint64_t id_ = 0;
    uint32_t version_ = 1;
    bool linear_ = true;
    bool premultiplied_ = false;
};

// Textures by full path, shared by every sprite made from the same file.
class TextureCache {
public:
    static TextureCache& instance();
    // Reads through the file utilities (so encrypted images work); null with a log line when the
    // file is missing or not a picture.
    Texture2D* addImage(const std::string& path);
    Texture2D* getTextureForKey(const std::string& path) const;
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& path);
    void removeAllTextures();
    size_t size() const;

private:
    std::vector<std::pair<std::string, Texture2D*>> textures_;
};

} // namespace eng
