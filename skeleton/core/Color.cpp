/*
 * Turns hex colour text into float channels, writing the result only once every digit has passed,
 * so a failed parse leaves the caller's colour as it was.
 */
#include "skeleton/core/Color.h"

namespace skel {

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

bool Color::parseHex(std::string_view text, Color& out, bool withAlpha) {
    size_t channels = withAlpha ? 4 : 3;
    if (text.size() != channels * 2) return false;
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < channels; ++i) {
        int hi = hexDigit(text[i * 2]), lo = hexDigit(text[i * 2 + 1]);
        if (hi < 0 || lo < 0) return false;
        // "80" gives 8 * 16 + 0 = 128, about 0.502.
        v[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out.set(v[0], v[1], v[2], v[3]);
    return true;
}

} // namespace skel
