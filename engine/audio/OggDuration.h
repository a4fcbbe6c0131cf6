#pragma once
// Length of an Ogg Vorbis stream held in memory.
#include <cstdint>
#include <vector>

namespace eng {

// Seconds, or -1 when the bytes are not a readable Ogg Vorbis stream.
double oggDurationSeconds(const std::vector<uint8_t>& bytes);

} // namespace eng
