/*
 * Holds pictures as RGBA bytes with a version number that tells render back ends when their
 * uploaded copy is stale, and caches file-based ones by full path. Creation hands out autoreleased
 * objects; the cache retains what it stores and releases it on removal.
 */
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/render/ImageDecoder.h"

namespace eng {

namespace {
// Counting from 1 leaves 0 free to mean "no texture" in the render back end's mask keys.
std::atomic<uint64_t> nextTextureId{1};
} // namespace

Texture2D* Texture2D::createWithImageData(const Data& bytes) {
    DecodedImage image;
    if (!decodeImage(bytes, image)) return nullptr;
    return createWithPixels(image.width, image.height, std::move(image.rgba));
}

Texture2D* Texture2D::createWithPixels(int width, int height, std::vector<uint8_t> rgba) {
    // The cast makes the size product size_t arithmetic. Surplus bytes are accepted, missing ones
    // are not.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) return nullptr;
    auto* t = new Texture2D();
    t->width_ = width;
    t->height_ = height;
    t->pixels_ = std::move(rgba);
    t->id_ = nextTextureId++;
    // A caller that wants to keep the texture must retain it, as addImage does.
    t->autorelease();
    return t;
}

Texture2D::~Texture2D() {
    if (backendHandle && backendRelease) backendRelease(backendHandle);
}

uint8_t Texture2D::alphaAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[(static_cast<size_t>(y) * width_ + x) * 4 + 3];
}

// Bad input leaves the old picture and its version as they were.
void Texture2D::replacePixels(int width, int height, std::vector<uint8_t> rgba) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) return;
    width_ = width;
    height_ = height;
    pixels_ = std::move(rgba);
    ++version_;
}

void Texture2D::setPremultipliedAlpha(bool on) {
    if (premultiplied_ == on) return;
    premultiplied_ = on;
    ++version_; // uploaded copies are converted from the pixels, so they are stale now
}

TextureCache& TextureCache::instance() {
    static TextureCache c;
    return c;
}

Texture2D* TextureCache::addImage(const std::string& path) {
    if (path.empty()) return nullptr;
    auto* fu = FileUtils::getInstance();
    std::string full = fu->fullPathForFilename(path);
    // A hit skips both the file read and the decoding.
    if (Texture2D* t = getTextureForKey(full)) return t;
    if (!fu->isFileExist(full)) {
        log("TextureCache: missing image %s", path.c_str());
        return nullptr;
    }
    Texture2D* t = Texture2D::createWithImageData(fu->getDataFromFile(full));
    if (!t) {
        log("TextureCache: cannot decode image %s", path.c_str());
        return nullptr;
    }
    // This is the cache's own reference, given back by the remove methods.
    t->retain();
    textures_.push_back({full, t});
    return t;
}

Texture2D* TextureCache::getTextureForKey(const std::string& path) const {
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    for (auto& [k, t] : textures_)
        if (k == full || k == path) return t;
    return nullptr;
}

void TextureCache::removeTexture(Texture2D* texture) {
    auto it = std::find_if(textures_.begin(), textures_.end(), [&](auto& e) { return e.second == texture; });
    if (it == textures_.end()) return;
    // The pointer is copied out first because erase invalidates the iterator.
    Texture2D* t = it->second;
    textures_.erase(it);
    t->release();
}

// An unknown path gives null, which matches no entry, so nothing happens.
void TextureCache::removeTextureForKey(const std::string& path) { removeTexture(getTextureForKey(path)); }

void TextureCache::removeAllTextures() {
    // The list is emptied before the releases, so code run by a texture's destruction finds an
    // empty cache.
    auto copy = std::move(textures_);
    textures_.clear();
    for (auto& e : copy) e.second->release();
}

size_t TextureCache::size() const { return textures_.size(); }

} // namespace eng
