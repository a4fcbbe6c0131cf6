#pragma once
// Mix durations between animations: a default, and one per ordered pair of animations.
#include <map>
#include <string>
#include <utility>

namespace skel {

class Animation;
class SkeletonData;

class AnimationStateData {
public:
    explicit AnimationStateData(SkeletonData* data) : data_(data) {} // borrows the data

    SkeletonData* getSkeletonData() const { return data_; }
    void setDefaultMix(float seconds) { defaultMix_ = seconds; }
    float getDefaultMix() const { return defaultMix_; }
    // False when either animation is unknown.
    bool setMix(const std::string& fromName, const std::string& toName, float seconds);
    void setMix(const Animation* from, const Animation* to, float seconds);
    // The pair's duration, else the default.
    float getMix(const Animation* from, const Animation* to) const;

private:
    SkeletonData* data_;
    float defaultMix_ = 0;
    std::map<std::pair<const Animation*, const Animation*>, float> mixes_;
};

} // namespace skel
