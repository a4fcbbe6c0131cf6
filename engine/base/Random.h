#pragma once
// The engine's shared random engine. Seeded from the clock unless a test or the desktop
// program's --seed sets it.
#include <cstdint>
#include <random>

namespace eng {

class Random {
public:
    static std::mt19937& engine();
    static void seed(uint32_t s);
    // Uniform integer in [min, max].
    static int intInRange(int min, int max);
    // Uniform float in [0, 1).
    static float float01();
    // Uniform float in [-1, 1].
    static float minus1to1();
};

} // namespace eng
