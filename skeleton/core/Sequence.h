#pragma once
// Frames of a region or mesh attachment shown one after another (a flip-book): the atlas regions
// named by the path and a number, and the frame the setup pose shows.
#include <string>
#include <vector>

namespace skel {

struct AtlasRegion;

enum class SequenceMode { Hold, Once, Loop, Pingpong, OnceReverse, LoopReverse, PingpongReverse };

struct Sequence {
    int start = 1;      // number of the first frame in the region names
    int digits = 0;     // the number is padded with zeros to this many digits
    int setupIndex = 0; // frame shown by the setup pose
    std::vector<const AtlasRegion*> regions;

    // The region name of frame `index`: base path followed by the (padded) frame number.
    std::string framePath(const std::string& basePath, int index) const;
    // The frame to show for a slot's sequence index (-1: the setup frame), clamped to the frames.
    int frameFor(int slotSequenceIndex) const;
};

} // namespace skel
