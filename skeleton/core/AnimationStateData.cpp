/*
 * Keys each mix duration by the ordered pair of animation addresses, so A to B and B to A are
 * separate; names are resolved through the skeleton data first.
 */
#include "skeleton/core/AnimationStateData.h"

#include "skeleton/core/SkeletonData.h"

namespace skel {

bool AnimationStateData::setMix(const std::string& fromName, const std::string& toName, float seconds) {
    const Animation* from = data_ ? data_->findAnimation(fromName) : nullptr;
    const Animation* to = data_ ? data_->findAnimation(toName) : nullptr;
    if (!from || !to) return false;
    setMix(from, to, seconds);
    return true;
}

void AnimationStateData::setMix(const Animation* from, const Animation* to, float seconds) {
    // Setting a pair again overwrites its earlier value.
    mixes_[{from, to}] = seconds;
}

float AnimationStateData::getMix(const Animation* from, const Animation* to) const {
    auto it = mixes_.find({from, to});
    return it == mixes_.end() ? defaultMix_ : it->second;
}

} // namespace skel
