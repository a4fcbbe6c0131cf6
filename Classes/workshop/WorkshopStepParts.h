#pragma once
// Pieces the workshop steps share: the seed of a step's own generator, the forward
// Fisher–Yates pass they draw with, the image helpers, the looping hint finger and the Next
// button's pop-up and pulse.
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Types.h"

namespace eng {
class FiniteTimeAction;
class MenuButton;
class Node;
class Sprite;
} // namespace eng

namespace workshop {

// One value from /dev/urandom (the fixed seed when a test set one).
uint32_t stepSeed(const std::optional<uint32_t>& seedForTests);

// For each position p but the last, k is drawn from 0 … remaining - 1 and, when not 0,
// entry p swaps with entry p + k.
template <class T> void shuffleForward(std::vector<T>& list, std::mt19937& rng) {
    if (list.size() < 2)
        return;
    for (size_t p = 0; p + 1 < list.size(); ++p) {
        std::uniform_int_distribution<size_t> pick(0, list.size() - p - 1);
        const size_t k = pick(rng);
        if (k != 0)
            std::swap(list[p], list[p + k]);
    }
}

// The scene image `prefix + file`; an empty sprite stands in for a missing file (the loader
// has already logged it and flagged the resources).
eng::Sprite* stepSprite(const std::string& prefix, const std::string& file);
// A button of that image, or an empty one with the same callback.
eng::MenuButton* stepButton(const std::string& image, std::function<void(eng::Node*)> callback);

// The hint loop, forever: scale 1.2 at once; jump to `start`; scale to 1.0 in 0.4 s (ease back
// out) while fading in over 0.3 s; `travel`; fade out in 0.4 s; wait 1 s. The finger is made
// visible at opacity 0 first.
void runHintLoop(eng::Sprite* finger, const eng::Vec2& start, eng::FiniteTimeAction* travel);

// The Next button appears (a 10-unit hop in 0.5 s, scale to 1 in 0.4 s ease back out, a turn to
// 180° in 0.4 s) and then pulses forever (wait 1 s, squash to (1.2, 0.8) in 0.15 s, back in
// 0.75 s elastic, wait 1 s, stretch to (0.8, 1.2), back).
void popUpNextButton(eng::MenuButton* next);

// Whether the point lies within `radius` of the rectangle (touch tests with a fingertip circle).
bool circleTouchesRect(const eng::Vec2& centre, float radius, const eng::Rect& rect);

} // namespace workshop
