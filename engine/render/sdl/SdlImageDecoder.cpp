// The image back end on SDL_image: decodes from memory, so files read (and decrypted) by the file
// utilities work.
#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "engine/render/ImageDecoder.h"

namespace eng {

namespace {
// SDL keeps per-thread data (the last error message) that it frees by itself only for threads it
// started. A decoding worker is not one of them, so each thread that decodes frees its own when
// it ends.
struct SdlThreadData {
    ~SdlThreadData() { SDL_TLSCleanup(); }
};
thread_local SdlThreadData sdlThreadData;
} // namespace

bool decodeImage(const Data& bytes, DecodedImage& out) {
    [[maybe_unused]] SdlThreadData& freedAtThreadEnd = sdlThreadData;
    if (bytes.empty()) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return false;
    SDL_Surface* loaded = IMG_Load_RW(rw, 1);
    if (!loaded) return false;
    // ABGR8888 is R, G, B, A in memory order on little-endian machines. A PNG with alpha loads
    // in that order already: no converted copy to make then.
    SDL_Surface* conv = loaded;
    if (loaded->format->format != SDL_PIXELFORMAT_ABGR8888) {
        conv = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
        SDL_FreeSurface(loaded);
        if (!conv) return false;
    }
    const int w = conv->w, h = conv->h;
    const size_t row = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> px;
    px.reserve(row * h);
    SDL_LockSurface(conv);
    for (int y = 0; y < h; ++y) {
        const auto* from = static_cast<const uint8_t*>(conv->pixels) + static_cast<size_t>(y) * conv->pitch;
        px.insert(px.end(), from, from + row);
    }
    SDL_UnlockSurface(conv);
    SDL_FreeSurface(conv);
    out.width = w;
    out.height = h;
    out.rgba = std::move(px);
    return true;
}

// SDL keeps an error text per thread, and frees it only for threads it started itself.
void endImageDecodingOnThisThread() { SDL_TLSCleanup(); }

} // namespace eng
