/*
 * Makes textures from pixels or image files and keeps those loaded by path in a shared cache. For
 * a PNG, addImage reads the file, takes the size from the header and queues the decode; the worker
 * leaves its result in a PendingDecode, and the first getPixels call collects it, waiting if
 * necessary. Other formats are decoded on the spot. The cache holds one reference to each entry,
 * which is how removeUnusedTextures recognises pictures nobody else uses. Ids grow with each
 * texture made and versions with each pixel change, and uploadNewTextures uses both to choose its
 * work.
 */
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "engine/base/Log.h"
#include "engine/base/WorkQueue.h"
#include "engine/render/ImageDecoder.h"
#include "engine/render/RenderBackend.h"

namespace eng {

namespace {
// Starts at 1, so the default id_ of 0 is not given to a finished texture.
std::atomic<uint64_t> nextTextureId{1};

// Width and height from a PNG's signature and IHDR chunk; false when the bytes are not one (or
// claim a size no picture of this game has, which a damaged header would).
bool pngSize(const Data& b, int& w, int& h) {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 33 bytes is the signature (8) plus a whole IHDR chunk: length 4, type 4, data 13 and CRC 4.
    // The type therefore sits at 12, the width at 16 and the height at 20, both big-endian.
    if (b.size() < 33 || std::memcmp(b.data(), sig, 8) != 0 || std::memcmp(b.data() + 12, "IHDR", 4) != 0)
        return false;
    auto be32 = [&](size_t at) {
        return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | uint32_t(b[at + 3]);
    };
    const uint32_t pw = be32(16), ph = be32(20);
    if (pw == 0 || ph == 0 || pw > 16384 || ph > 16384) return false;
    w = static_cast<int>(pw);
    h = static_cast<int>(ph);
    return true;
}
} // namespace

// Shared by the texture and its background task, so either may go first.
struct Texture2D::PendingDecode {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool ok = false;
    DecodedImage image;
};

Texture2D* Texture2D::createWithImageData(const Data& bytes) {
    DecodedImage image;
    if (!decodeImage(bytes, image)) return nullptr;
    return createWithPixels(image.width, image.height, std::move(image.rgba));
}

Texture2D* Texture2D::createWithPixels(int width, int height, std::vector<uint8_t> rgba) {
    // The cast makes the product size_t, so large sizes do not overflow int. A 2 x 3 picture needs
    // 24 bytes; a longer buffer is accepted, a shorter one refused.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) return nullptr;
    auto* t = new Texture2D();
    t->width_ = width;
    t->height_ = height;
    t->pixels_ = std::move(rgba);
    t->id_ = nextTextureId++;
    t->autorelease();
    return t;
}

Texture2D* Texture2D::createDecodingInBackground(Data& bytes) {
    int w = 0, h = 0;
    if (!pngSize(bytes, w, h)) return nullptr;
    auto* t = new Texture2D();
    t->width_ = w;
    t->height_ = h;
    t->id_ = nextTextureId++;
    // A function-local static runs its initialiser once, so the exit hook is registered a single
    // time however many textures are made.
    static const bool hooked = [] {
        WorkQueue::addThreadExitHook(&endImageDecodingOnThisThread);
        return true;
    }();
    (void)hooked;
    auto pending = std::make_shared<PendingDecode>();
    t->pending_ = pending;
    // The task owns the file bytes and a share of the pending state but has no pointer to the
    // texture, so the texture may be destroyed while it runs. Decoding happens before the lock is
    // taken, so isDecodeFinished waits only for the result to be stored.
    WorkQueue::submit([pending, bytes = std::move(bytes)] {
        DecodedImage image;
        const bool ok = decodeImage(bytes, image);
        std::lock_guard<std::mutex> lock(pending->mutex);
        pending->ok = ok;
        pending->image = std::move(image);
        pending->finished = true;
        pending->done.notify_all();
    });
    t->autorelease();
    return t;
}

uint64_t Texture2D::nextId() { return nextTextureId.load(); }

bool Texture2D::isDecodeFinished() const {
    if (!pending_) return true;
    std::lock_guard<std::mutex> lock(pending_->mutex);
    return pending_->finished;
}

// Needs pending_ to be set, as getPixels checks. The state is moved into a local first, which
// keeps the mutex alive until the lock is gone and leaves pending_ empty, so later looks go
// straight to pixels_.
void Texture2D::takeDecodedPixels() const {
    std::shared_ptr<PendingDecode> p = std::move(pending_);
    pending_.reset();
    std::unique_lock<std::mutex> lock(p->mutex);
    p->done.wait(lock, [&] { return p->finished; });
    DecodedImage& image = p->image;
    // The body must agree with the header's size, which callers may already have used for layout.
    // Otherwise the pixels become zeros of that size, so width_, height_ and the buffer still
    // match.
    if (p->ok && image.width == width_ && image.height == height_ &&
        image.rgba.size() >= static_cast<size_t>(width_) * height_ * 4) {
        pixels_ = std::move(image.rgba);
    } else {
        log("TextureCache: cannot decode a %d x %d picture; it stays transparent", width_, height_);
        pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
    }
}

Texture2D::~Texture2D() {
    if (backendHandle && backendRelease) backendRelease(backendHandle);
}

uint8_t Texture2D::alphaAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[(static_cast<size_t>(y) * width_ + x) * 4 + 3];
}

void Texture2D::replacePixels(int width, int height, std::vector<uint8_t> rgba) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) return;
    // Dropping the pointer does not stop the task, which finishes into its own share. If it were
    // kept, the next getPixels would overwrite the new pixels with the decoded ones.
    pending_.reset(); // a decode still running is not wanted any more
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
    if (Texture2D* t = getTextureForKey(full)) return t;
    if (!fu->isFileExist(full)) {
        log("TextureCache: missing image %s", path.c_str());
        return nullptr;
    }
    Data bytes = fu->getDataFromFile(full);
    Texture2D* t = Texture2D::createDecodingInBackground(bytes);
    // The background path leaves the bytes in place when it returns null, so they can still be
    // decoded here.
    if (!t) t = Texture2D::createWithImageData(bytes);
    ++decodes_;
    if (!t) {
        log("TextureCache: cannot decode image %s", path.c_str());
        return nullptr;
    }
    // This reference belongs to the cache and outlives the autorelease from creation; the remove
    // methods give it back. Failed images are not stored, so asking again reads the file again.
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
    Texture2D* t = it->second;
    textures_.erase(it);
    t->release();
}

// An unknown path gives null, which matches no entry, so nothing happens.
void TextureCache::removeTextureForKey(const std::string& path) { removeTexture(getTextureForKey(path)); }

void TextureCache::removeAllTextures() {
    // The list is emptied before the releases, so a destructor that looks at the cache does not
    // find entries on their way out.
    auto copy = std::move(textures_);
    textures_.clear();
    for (auto& e : copy) e.second->release();
}

size_t TextureCache::size() const { return textures_.size(); }

std::vector<std::string> TextureCache::paths() const {
    std::vector<std::string> out;
    for (auto& e : textures_) out.push_back(e.first);
    return out;
}

size_t TextureCache::decodedBytes() const {
    size_t n = 0;
    for (auto& e : textures_) n += e.second->memoryBytes();
    return n;
}

size_t TextureCache::decodesRunning() const {
    size_t n = 0;
    for (auto& e : textures_)
        if (!e.second->isDecodeFinished()) ++n;
    return n;
}

size_t TextureCache::uploadNewTextures(RenderBackend& backend, uint64_t sinceId, double budgetMs) {
    const auto start = std::chrono::steady_clock::now();
    size_t left = 0;
    bool any = false;
    for (auto& e : textures_) {
        Texture2D* t = e.second;
        if (t->getId() < sinceId || t->backendVersion == t->getVersion()) continue;
        const double spent =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // Once the budget is spent the loop goes on, only to count what is left. With a budget of
        // 0 and three new pictures, the second still decoding, the first is uploaded and 2 is
        // returned.
        if (!t->isDecodeFinished() || (any && spent >= budgetMs)) {
            ++left;
            continue;
        }
        any = true;
        // A back end that keeps no copy (or cannot make one) has nothing to do here later either.
        if (!backend.prepareTexture(t)) t->backendVersion = t->getVersion();
    }
    return left;
}

size_t TextureCache::removeUnusedTextures() {
    std::vector<Texture2D*> unused;
    auto kept = std::remove_if(textures_.begin(), textures_.end(), [&](auto& e) {
        // A count of 1 is the cache's own reference. Pointers are collected here because remove_if
        // leaves unspecified values in the tail that is erased afterwards.
        if (e.second->getReferenceCount() > 1) return false;
        unused.push_back(e.second);
        return true;
    });
    textures_.erase(kept, textures_.end());
    for (Texture2D* t : unused) t->release();
    return unused.size();
}

} // namespace eng
