#pragma once
// Helpers shared by the skeleton runtime tests: an atlas parsed from text (no textures), a
// skeleton read with it, and a recorder for the runtime's log lines.
#include <memory>
#include <string>
#include <vector>

#include "skeleton/core/Atlas.h"
#include "skeleton/core/Log.h"
#include "skeleton/core/SkeletonData.h"
#include "skeleton/core/SkeletonJson.h"

namespace skeltest {

// One 256 x 256 page with the regions the test skeletons name.
inline const char* kTestAtlas = R"(
test.png
size: 256,256
format: RGBA8888
filter: Linear,Linear
repeat: none
box
  rotate: false
  xy: 0, 0
  size: 10, 10
  orig: 10, 10
  offset: 0, 0
  index: -1
red
  rotate: false
  xy: 20, 0
  size: 10, 10
  orig: 10, 10
  offset: 0, 0
  index: -1
blue
  rotate: false
  xy: 40, 0
  size: 10, 10
  orig: 10, 10
  offset: 0, 0
  index: -1
eye1
  rotate: false
  xy: 60, 0
  size: 10, 10
  orig: 10, 10
  offset: 0, 0
  index: -1
eye2
  rotate: false
  xy: 80, 0
  size: 10, 10
  orig: 10, 10
  offset: 0, 0
  index: -1
skin
  rotate: false
  xy: 0, 100
  size: 100, 100
  orig: 100, 100
  offset: 0, 0
  index: -1
)";

struct Loaded {
    std::unique_ptr<skel::Atlas> atlas;
    std::unique_ptr<skel::SkeletonData> data;
    std::string error;
};

inline Loaded load(const std::string& json, float scale = 1) {
    Loaded l;
    l.atlas = skel::Atlas::parse(kTestAtlas, "", nullptr, &l.error);
    if (!l.atlas) return l;
    skel::SkeletonJson reader(l.atlas.get());
    reader.setScale(scale);
    l.data = reader.readSkeletonData(json);
    l.error = reader.getError();
    return l;
}

class LogRecorder {
public:
    LogRecorder() {
        skel::setLogFunction([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogRecorder() { skel::setLogFunction({}); }
    std::vector<std::string> lines;
};

} // namespace skeltest
