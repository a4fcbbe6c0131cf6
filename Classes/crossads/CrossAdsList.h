#pragma once
// Reads the cross-promotion list: {"ads":[{"id_unit":int,"name_unit":string,"url_image":string}]}.
// A member of the wrong type counts as absent; an element that is not an object is skipped.
//
// The list comes from the network, so the reader bounds what it accepts: text longer than
// kMaxListBytes is refused before parsing, the parser is iterative (its nesting stack lives on
// the heap, so a deeply nested answer cannot exhaust the thread's stack), and only the first
// kMaxUnits units are taken.
#include <cstddef>
#include <string>
#include <vector>

struct CrossAdsUnit {
    int id = 0;
    std::string name;
    std::string urlImage;  // empty when absent
};

namespace crossads {
// A list of a few dozen units is a few kilobytes; 256 KiB leaves ample room.
constexpr size_t kMaxListBytes = 256 * 1024;
// Units taken from one list; later ones are ignored (and logged).
constexpr size_t kMaxUnits = 100;
} // namespace crossads

// False (and nothing added) for text that is not JSON, has no "ads" array, or an empty one, for
// text longer than crossads::kMaxListBytes, and for text with a NUL byte anywhere or a partial
// UTF-8 byte-order mark in front (a whole one is allowed).
bool readCrossAdsList(const std::string& json, std::vector<CrossAdsUnit>& out);
