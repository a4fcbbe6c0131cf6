#pragma once
// Small UTF-8 helpers shared by labels and text fields. Counting is by code point; a byte that
// does not start a valid sequence counts as one character of its own, so malformed input is
// never split or over-counted into a crash.
#include <cstddef>
#include <string>

namespace eng::utf8 {

// Length in bytes of the sequence starting at s[i] (at least 1, never past the end).
inline size_t sequenceLength(const std::string& s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (i + n > s.size()) return 1;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

inline size_t length(const std::string& s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); i += sequenceLength(s, i)) ++n;
    return n;
}

// Byte count of the first `chars` characters (the whole string when it is shorter).
inline size_t prefixBytes(const std::string& s, size_t chars) {
    size_t i = 0;
    while (chars > 0 && i < s.size()) {
        i += sequenceLength(s, i);
        --chars;
    }
    return i;
}

// Byte offset where the last character starts (0 for an empty string).
inline size_t lastCharStart(const std::string& s) {
    size_t i = 0, last = 0;
    while (i < s.size()) {
        last = i;
        i += sequenceLength(s, i);
    }
    return last;
}

} // namespace eng::utf8
