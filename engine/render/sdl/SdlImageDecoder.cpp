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
    // ABGR8888 is R, G, B, A in memory order on little-endian machines.
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
    if (!conv) return false;
    const int w = conv->w, h = conv->h;
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    SDL_LockSurface(conv);
    for (int y = 0; y < h; ++y)
        std::memcpy(px.data() + static_cast<size_t>(y) * w * 4,
                    static_cast<const uint8_t*>(conv->pixels) + static_cast<size_t>(y) * conv->pitch,
                    static_cast<size_t>(w) * 4);
    SDL_UnlockSurface(conv);
    SDL_FreeSurface(conv);
    out.width = w;
    out.height = h;
    out.rgba = std::move(px);
    return true;
}

} // namespace eng
