/*
 * Builds the numbered region names of a flip-book and picks a frame index within its range.
 */
#include "skeleton/core/Sequence.h"

#include <algorithm>

namespace skel {

std::string Sequence::framePath(const std::string& basePath, int index) const {
    std::string number = std::to_string(start + index);
    // With start 1, index 4 and digits 3 the number becomes "005"; longer numbers stay whole.
    if (static_cast<int>(number.size()) < digits) number.insert(0, static_cast<size_t>(digits) - number.size(), '0');
    return basePath + number;
}

int Sequence::frameFor(int slotSequenceIndex) const {
    int n = static_cast<int>(regions.size());
    if (n == 0) return 0;
    int i = slotSequenceIndex < 0 ? setupIndex : slotSequenceIndex;
    return std::clamp(i, 0, n - 1);
}

} // namespace skel
