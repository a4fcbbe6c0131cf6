#pragma once
// Plays animations on numbered tracks: one current entry per track, a queue of entries to follow,
// timed cross-fades between them, and notifications (start, interrupt, complete, event, end,
// dispose). Notifications raised while updating or applying are delivered, in order, once the
// call has done its work; listeners may start or clear animations.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "skeleton/core/KeySet.h"
#include "skeleton/core/TrackEntry.h"

namespace skel {

class AnimationStateData;
class Skeleton;

class AnimationState {
public:
    using Listener = std::function<void(EventType, TrackEntry*, const Event*)>;
    static constexpr int kMaxTracks = 64;

    explicit AnimationState(AnimationStateData* data); // borrows the data
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    AnimationStateData* getData() const { return data_; }

    // Advances every track by delta seconds (times the state's time scale).
    void update(float delta);
    // Poses the skeleton from the tracks; false when no track played.
    bool apply(Skeleton& skeleton);

    // Replaces the track's entries. Null (and a log line) for an unknown animation or track.
    TrackEntry* setAnimation(int track, const std::string& animationName, bool loop);
    TrackEntry* setAnimation(int track, const Animation* animation, bool loop);
    // Queues after the track's last entry. delay > 0: seconds after that entry started;
    // delay <= 0: relative to its end (its next loop end when looping), less the mix duration.
    TrackEntry* addAnimation(int track, const std::string& animationName, bool loop, float delay);
    TrackEntry* addAnimation(int track, const Animation* animation, bool loop, float delay);
    // Mixes the track out to the setup pose over mixDuration seconds.
    TrackEntry* setEmptyAnimation(int track, float mixDuration);
    TrackEntry* addEmptyAnimation(int track, float mixDuration, float delay);

    void clearTracks();
    void clearTrack(int track);
    TrackEntry* getCurrent(int track) const;
    int getTrackCount() const { return static_cast<int>(tracks_.size()); }

    void setTimeScale(float s) { timeScale_ = s; }
    float getTimeScale() const { return timeScale_; }

    // Called for every entry's notifications, after the entry's own listener.
    void setListener(Listener fn) { listener_ = std::move(fn); }

private:
    struct Queued {
        EventType type;
        TrackEntry* entry;
        const Event* event;
    };

    TrackEntry* newEntry(int track, const Animation* animation, bool loop, TrackEntry* last);
    bool validTrack(int track) const;
    void setCurrent(int track, TrackEntry* entry, bool interrupt);
    void disposeNext(TrackEntry* entry);
    void updateMixingFrom(TrackEntry* to, float delta);
    float applyMixingFrom(TrackEntry* to, Skeleton& skeleton, bool firstTrack);
    void queueEvents(TrackEntry* entry, float animationTime);
    void computeModes();
    void computeModes(TrackEntry* entry);
    void queue(EventType type, TrackEntry* entry, const Event* event = nullptr);
    void drain();

    AnimationStateData* data_;
    std::vector<TrackEntry*> tracks_;
    std::vector<std::unique_ptr<TrackEntry>> entries_;
    std::vector<std::unique_ptr<TrackEntry>> freeEntries_; // disposed, kept for reuse
    std::vector<Queued> queue_;
    std::vector<const Event*> events_;
    KeySet propertyKeys_;
    Listener listener_;
    float timeScale_ = 1;
    bool draining_ = false;
    bool animationsChanged_ = false;
};

} // namespace skel
