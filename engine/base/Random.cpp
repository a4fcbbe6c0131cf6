/*
 * Draws random numbers from one shared generator, created on first use with a clock seed; calling
 * seed() restarts the sequence.
 */
#include "engine/base/Random.h"

#include <chrono>

namespace eng {

std::mt19937& Random::engine() {
    static std::mt19937 e(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return e;
}

void Random::seed(uint32_t s) { engine().seed(s); }

int Random::intInRange(int min, int max) {
    if (max < min) std::swap(min, max);
    return std::uniform_int_distribution<int>(min, max)(engine());
}

float Random::float01() {
    float f = std::uniform_real_distribution<float>(0.0f, 1.0f)(engine());
    // Rounding in some standard libraries can yield exactly 1.0; turning it into 0 keeps the upper
    // bound exclusive.
    return f >= 1.0f ? 0.0f : f;
}

float Random::minus1to1() { return float01() * 2.0f - 1.0f; }

} // namespace eng
