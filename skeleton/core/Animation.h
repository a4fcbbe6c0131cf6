#pragma once
// A named set of timelines with a duration.
#include <memory>
#include <string>
#include <vector>

#include "skeleton/core/Timeline.h"

namespace skel {

class Animation {
public:
    Animation(std::string name, std::vector<std::unique_ptr<Timeline>> timelines, float duration);
    ~Animation();

    const std::string& getName() const { return name_; }
    float getDuration() const { return duration_; }
    void setDuration(float d) { duration_ = d; }
    const std::vector<std::unique_ptr<Timeline>>& getTimelines() const { return timelines_; }
    bool hasProperty(uint64_t key) const;

    // Poses the skeleton at `time` (wrapped into the duration when looping). Events keyed in
    // (lastTime, time] are appended to `events` when it is not null.
    void apply(Skeleton& skeleton, float lastTime, float time, bool loop, std::vector<const Event*>* events,
               float alpha, MixBlend blend, MixDirection direction) const;

private:
    std::string name_;
    std::vector<std::unique_ptr<Timeline>> timelines_;
    std::vector<uint64_t> properties_; // sorted, each once
    float duration_;
};

} // namespace skel
