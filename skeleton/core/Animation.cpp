/*
 * Runs each timeline in stored order at one shared time, and answers property queries from a
 * sorted key list built once at construction.
 */
#include "skeleton/core/Animation.h"

#include <algorithm>
#include <cmath>

namespace skel {

Animation::Animation(std::string name, std::vector<std::unique_ptr<Timeline>> timelines, float duration)
    : name_(std::move(name)), timelines_(std::move(timelines)), duration_(duration) {
    size_t count = 0;
    for (auto& t : timelines_) count += t->getPropertyKeys().size();
    properties_.reserve(count);
    for (auto& t : timelines_)
        for (uint64_t k : t->getPropertyKeys()) properties_.push_back(k);
    // Sorted and without repeats, as the binary search in hasProperty() needs.
    std::sort(properties_.begin(), properties_.end());
    properties_.erase(std::unique(properties_.begin(), properties_.end()), properties_.end());
}

bool Animation::hasProperty(uint64_t key) const {
    return std::binary_search(properties_.begin(), properties_.end(), key);
}

Animation::~Animation() = default;

void Animation::apply(Skeleton& skeleton, float lastTime, float time, bool loop, std::vector<const Event*>* events,
                      float alpha, MixBlend blend, MixDirection direction) const {
    if (loop && duration_ > 0) {
        time = std::fmod(time, duration_);
        // A marker below zero stays as it is: with a duration of 1, fmod(-1, 1) gives -0 and an
        // event keyed at 0 would be missed.
        if (lastTime > 0) lastTime = std::fmod(lastTime, duration_);
    }
    for (auto& t : timelines_) t->apply(skeleton, lastTime, time, events, alpha, blend, direction);
}

} // namespace skel
