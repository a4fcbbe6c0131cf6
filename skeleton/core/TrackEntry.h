#pragma once
// One animation playing (or queued) on a track of an animation state, with its timing, its mix
// and its listeners. Owned by the state; valid until its end or dispose notification has run.
#include <cfloat>
#include <functional>
#include <vector>

#include "skeleton/core/EventData.h"

namespace skel {

class Animation;
class AnimationState;

enum class EventType { Start, Interrupt, End, Complete, Dispose, Event };

class TrackEntry {
public:
    using Listener = std::function<void(TrackEntry*)>;
    using EventListener = std::function<void(TrackEntry*, const Event&)>;

    const Animation* getAnimation() const { return animation_; }
    int getTrackIndex() const { return trackIndex_; }
    bool getLoop() const { return loop_; }
    void setLoop(bool loop) { loop_ = loop; }
    // Seconds before the entry starts playing (queued entries).
    float getDelay() const { return delay_; }
    void setDelay(float delay) { delay_ = delay; }
    float getTrackTime() const { return trackTime_; }
    void setTrackTime(float t) { trackTime_ = t; }
    float getTrackEnd() const { return trackEnd_; }
    void setTrackEnd(float t) { trackEnd_ = t; }
    float getAnimationStart() const { return animationStart_; }
    void setAnimationStart(float t) { animationStart_ = t; }
    float getAnimationEnd() const { return animationEnd_; }
    void setAnimationEnd(float t) { animationEnd_ = t; }
    float getAnimationLast() const { return animationLast_; }
    // The track time mapped into the animation (wrapped when looping, held at the end otherwise).
    float getAnimationTime() const;
    float getTimeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = s; }
    float getAlpha() const { return alpha_; }
    void setAlpha(float a) { alpha_ = a; }
    float getMixDuration() const { return mixDuration_; }
    void setMixDuration(float d) { mixDuration_ = d; }
    float getMixTime() const { return mixTime_; }
    void setMixTime(float t) { mixTime_ = t; }
    // Below these mix fractions the entry being mixed out still fires events, shows its
    // attachments and sets the draw order.
    void setEventThreshold(float v) { eventThreshold_ = v; }
    void setAttachmentThreshold(float v) { attachmentThreshold_ = v; }
    void setDrawOrderThreshold(float v) { drawOrderThreshold_ = v; }
    TrackEntry* getNext() const { return next_; }
    TrackEntry* getMixingFrom() const { return mixingFrom_; }
    TrackEntry* getMixingTo() const { return mixingTo_; }
    // At least one full run of the animation has played.
    bool isComplete() const { return trackTime_ >= animationEnd_ - animationStart_; }

    void setStartListener(Listener fn) { onStart_ = std::move(fn); }
    void setInterruptListener(Listener fn) { onInterrupt_ = std::move(fn); }
    void setEndListener(Listener fn) { onEnd_ = std::move(fn); }
    void setCompleteListener(Listener fn) { onComplete_ = std::move(fn); }
    void setDisposeListener(Listener fn) { onDispose_ = std::move(fn); }
    void setEventListener(EventListener fn) { onEvent_ = std::move(fn); }

private:
    friend class AnimationState;
    enum class Mode : unsigned char { First, Subsequent, Hold };

    const Animation* animation_ = nullptr;
    int trackIndex_ = 0;
    bool loop_ = false;
    TrackEntry* next_ = nullptr;
    TrackEntry* mixingFrom_ = nullptr;
    TrackEntry* mixingTo_ = nullptr;
    float delay_ = 0, trackTime_ = 0, trackLast_ = -1, nextTrackLast_ = -1, trackEnd_ = FLT_MAX;
    float animationStart_ = 0, animationEnd_ = 0, animationLast_ = -1, nextAnimationLast_ = -1;
    float timeScale_ = 1, alpha_ = 1, interruptAlpha_ = 1;
    float mixTime_ = 0, mixDuration_ = 0;
    float eventThreshold_ = 0, attachmentThreshold_ = 0, drawOrderThreshold_ = 0;
    bool disposed_ = false;
    std::vector<Mode> modes_;
    Listener onStart_, onInterrupt_, onEnd_, onComplete_, onDispose_;
    EventListener onEvent_;
};

} // namespace skel
