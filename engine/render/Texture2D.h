#pragma once
// A picture in memory: RGBA bytes (rows from the top), straight alpha unless marked premultiplied.
// Render back ends upload it lazily and keep their handle in the texture, so textures can be made
// without a display.
//
// A texture made from a PNG file knows its size at once (from the file's header) and gets its
// pixels from a background thread (WorkQueue): the first look at the pixels waits for them, so
// nothing ever sees a picture that is not there; the game thread pays only for reading the file.
#include <cstdint>
#include <functional>
#include <memory>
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
    // A PNG's size from its header, its pixels decoded on a background thread, which takes the
    // bytes; null, leaving them, when they do not start with a PNG header (the caller decodes
    // them at once instead). A picture whose body turns out to be damaged becomes transparent of
    // that size (logged).
    static Texture2D* createDecodingInBackground(Data& bytes);
    ~Texture2D() override;

    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    Size getContentSize() const { return Size(static_cast<float>(width_), static_cast<float>(height_)); }
    // Waits for a background decode still running.
    const std::vector<uint8_t>& getPixels() const {
        if (pending_) takeDecodedPixels();
        return pixels_;
    }
    // False while a background decode is still running (looking at the pixels would wait).
    bool isDecodeFinished() const;
    // Bytes the decoded pixels take (also while they are being decoded).
    size_t memoryBytes() const { return static_cast<size_t>(width_) * height_ * 4; }
    uint8_t alphaAt(int x, int y) const;
    uint64_t getId() const { return id_; }
    // The id the next texture made will get (ids only grow).
    static uint64_t nextId();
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
    struct PendingDecode;
    Texture2D() = default;
    void takeDecodedPixels() const;
    int width_ = 0, height_ = 0;
    // Filled from pending_ on first look (both mutable: the look is a const read).
    mutable std::vector<uint8_t> pixels_;
    mutable std::shared_ptr<PendingDecode> pending_;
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
    // file is missing or not a picture. A PNG is decoded in the background (see Texture2D).
    Texture2D* addImage(const std::string& path);
    Texture2D* getTextureForKey(const std::string& path) const;
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& path);
    void removeAllTextures();
    size_t size() const;
    // The full paths of the pictures held, in the order they were read.
    std::vector<std::string> paths() const;
    // Bytes of decoded pixels the cache holds (counting decodes still running).
    size_t decodedBytes() const;
    // Pictures of the cache whose background decode is still running.
    size_t decodesRunning() const;
    // Releases every picture that only the cache holds (no node, atlas or other owner uses it);
    // a texture still in use stays, so it is never decoded twice while it lives. Returns how
    // many went. The director calls it after every scene change.
    size_t removeUnusedTextures();
    // Uploads to `backend` the pictures of the cache made from `sinceId` on (Texture2D::nextId)
    // that it has not uploaded, whose decode is done, until `budgetMs` have passed (at least
    // one). Returns how many such pictures are left (decodes still running included).
    size_t uploadNewTextures(class RenderBackend& backend, uint64_t sinceId, double budgetMs);
    // Pictures decoded since the start (a picture read again after it was released counts again).
    uint64_t decodeCount() const { return decodes_; }

private:
    std::vector<std::pair<std::string, Texture2D*>> textures_;
    uint64_t decodes_ = 0;
};

} // namespace eng
