#pragma once
// A colour with float channels in 0 … 1, as skeleton data and slots carry it.
#include <string_view>

namespace skel {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
    void set(float r_, float g_, float b_, float a_) { r = r_; g = g_; b = b_; a = a_; }
    bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }

    // "RRGGBBAA" (or "RRGGBB" when alpha is not expected); false on any other text.
    static bool parseHex(std::string_view text, Color& out, bool withAlpha = true);
};

} // namespace skel
