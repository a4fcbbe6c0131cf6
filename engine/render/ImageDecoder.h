#pragma once
// Decoding image files (PNG, and whatever else the image back end reads) into RGBA bytes: straight
// alpha, rows from the top, no padding between rows. Declared here, implemented by the image back
// end (engine/render/sdl/ on SDL_image); textures use only this.
#include <cstdint>
#include <vector>

#include "engine/platform/FileUtils.h"

namespace eng {

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// The picture held in `bytes`; false, leaving `out` untouched, when they are not one. Safe on
// any thread.
bool decodeImage(const Data& bytes, DecodedImage& out);
// Frees what decoding kept for the calling thread (a background thread that ends calls it).
void endImageDecodingOnThisThread();

} // namespace eng
