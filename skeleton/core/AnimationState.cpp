/*
 * Each frame runs as update() and then apply(). update() takes over the last times that apply()
 * recorded, moves the track times on and brings in queued entries; apply() poses each track from
 * its oldest fading entry up to the current one and records the times again. Applying twice with
 * no update between would gather the same events twice. Notifications collect in queue_ until
 * drain() delivers them. An ended entry goes to a free list and is handed out again, so its
 * pointer must not be kept after Dispose.
 */
#include "skeleton/core/AnimationState.h"

#include <algorithm>
#include <cmath>

#include "skeleton/core/Animation.h"
#include "skeleton/core/AnimationStateData.h"
#include "skeleton/core/Log.h"
#include "skeleton/core/SkeletonData.h"

namespace skel {

namespace {
// Built on first use and shared by all states. With no timelines it poses nothing and only lets
// the entry it replaces fade out.
const Animation& emptyAnimation() {
    static const Animation empty("<empty>", {}, 0);
    return empty;
}

bool isSwitchTimeline(const Timeline& t) {
    switch (t.getType()) {
    case TimelineType::Attachment: case TimelineType::DrawOrder: case TimelineType::Sequence:
    case TimelineType::Inherit:
        return true;
    default: return false;
    }
}
} // namespace

// Maps track time into the entry's range. With a range of 1 to 3 and a track time of 5, looping
// gives fmod(5, 2) + 1 = 2, while a single play stops at min(5 + 1, 3) = 3. An empty range returns
// early because fmod by 0 is NaN.
float TrackEntry::getAnimationTime() const {
    if (loop_) {
        float duration = animationEnd_ - animationStart_;
        if (duration == 0) return animationStart_;
        return std::fmod(trackTime_, duration) + animationStart_;
    }
    return std::min(trackTime_ + animationStart_, animationEnd_);
}

AnimationState::AnimationState(AnimationStateData* data) : data_(data) {}

AnimationState::~AnimationState() = default;

bool AnimationState::validTrack(int track) const {
    if (track >= 0 && track < kMaxTracks) return true;
    logLine("animation state: no such track " + std::to_string(track));
    return false;
}

TrackEntry* AnimationState::getCurrent(int track) const {
    if (track < 0 || track >= static_cast<int>(tracks_.size())) return nullptr;
    return tracks_[track];
}

// ---- time ----

void AnimationState::update(float delta) {
    delta *= timeScale_;
    for (size_t i = 0; i < tracks_.size(); ++i) {
        TrackEntry* current = tracks_[i];
        if (!current) continue;
        current->animationLast_ = current->nextAnimationLast_;
        current->trackLast_ = current->nextTrackLast_;
        float currentDelta = delta * current->timeScale_;

        // Time left over when the delay runs out is kept: with 0.1 to wait and a step of 0.25,
        // delay_ drops to -0.15 and the entry advances by 0.15.
        if (current->delay_ > 0) {
            current->delay_ -= currentDelta;
            if (current->delay_ > 0) continue;
            currentDelta = -current->delay_;
            current->delay_ = 0;
        }

        if (TrackEntry* next = current->next_) {
            // The queued entry starts once the current one has played for its delay.
            float nextTime = current->trackLast_ - next->delay_;
            // Overshoot carries into the new entry: with 1.0 played, a delay of 0.9, a delta of
            // 0.1 and both time scales at 1, it moves from 0 to 0.1 + 0.1 = 0.2. Dividing by the
            // old time scale turns track time back into state time.
            if (nextTime >= 0) {
                next->delay_ = 0;
                next->trackTime_ +=
                    current->timeScale_ == 0 ? 0 : (nextTime / current->timeScale_ + delta) * next->timeScale_;
                current->trackTime_ += currentDelta;
                setCurrent(static_cast<int>(i), next, true);
                // The continue below skips updateMixingFrom(), so the mixes down the chain get
                // their delta here.
                while (next->mixingFrom_) {
                    next->mixTime_ += delta;
                    next = next->mixingFrom_;
                }
                continue;
            }
        } else if (current->trackLast_ >= current->trackEnd_ && !current->mixingFrom_) {
            // Judged by the time last applied, not by the track time, so the entry is posed at or
            // past its end before it leaves. A fade still under way holds it too.
            tracks_[i] = nullptr;
            queue(EventType::End, current);
            disposeNext(current);
            continue;
        }

        if (current->mixingFrom_) updateMixingFrom(current, delta);
        current->trackTime_ += currentDelta;
    }
    drain();
}

// Advances the entries `to` mixes from, and the mix itself.
void AnimationState::updateMixingFrom(TrackEntry* to, float delta) {
    TrackEntry* from = to->mixingFrom_;
    if (!from) return;
    updateMixingFrom(from, delta);
    from->animationLast_ = from->nextAnimationLast_;
    from->trackLast_ = from->nextTrackLast_;
    from->trackTime_ += delta * from->timeScale_;
    to->mixTime_ += delta;
}

// ---- posing ----

bool AnimationState::apply(Skeleton& skeleton) {
    if (animationsChanged_) computeModes();
    bool applied = false;
    for (size_t i = 0; i < tracks_.size(); ++i) {
        TrackEntry* current = tracks_[i];
        if (!current || current->delay_ > 0) continue;
        applied = true;
        bool firstTrack = i == 0;
        MixBlend blend = firstTrack ? MixBlend::First : MixBlend::Replace;

        float mix = current->alpha_;
        // Fading entries are posed first because the current one blends over their result; the
        // progress returned then scales its alpha.
        if (current->mixingFrom_) mix *= applyMixingFrom(current, skeleton, firstTrack);
        else if (current->trackTime_ >= current->trackEnd_ && !current->next_) mix = 0;

        float animationLast = current->animationLast_, animationTime = current->getAnimationTime();
        const auto& timelines = current->animation_->getTimelines();
        if (current->modes_.size() != timelines.size()) computeModes();
        if (firstTrack && mix == 1) {
            for (auto& t : timelines)
                t->apply(skeleton, animationLast, animationTime, &events_, 1, MixBlend::First, MixDirection::In);
        } else {
            for (size_t k = 0; k < timelines.size(); ++k) {
                // Only a property that an earlier entry or track has set blends over the present
                // pose. The rest start from the setup pose, so last frame's value does not build
                // up.
                MixBlend tb = current->modes_[k] == TrackEntry::Mode::Subsequent ? blend : MixBlend::Setup;
                timelines[k]->apply(skeleton, animationLast, animationTime, &events_, mix, tb, MixDirection::In);
            }
        }
        // Must run while trackLast_ still holds the previous time. events_ is then emptied because
        // the next track collects into it too.
        queueEvents(current, animationTime);
        events_.clear();
        current->nextAnimationLast_ = animationTime;
        current->nextTrackLast_ = current->trackTime_;
    }
    drain();
    return applied;
}

// Applies the entries `to` mixes from; returns how far the mix into `to` has come (0 … 1).
float AnimationState::applyMixingFrom(TrackEntry* to, Skeleton& skeleton, bool firstTrack) {
    TrackEntry* from = to->mixingFrom_;
    if (from->mixingFrom_) applyMixingFrom(from, skeleton, firstTrack);

    float mix;
    MixBlend blend = firstTrack ? MixBlend::First : MixBlend::Replace;
    if (to->mixDuration_ == 0) {
        mix = 1;
        if (blend == MixBlend::First) blend = MixBlend::Setup;
    } else {
        mix = std::min(1.0f, to->mixTime_ / to->mixDuration_);
    }

    std::vector<const Event*>* events = mix < from->eventThreshold_ ? &events_ : nullptr;
    bool attachments = mix < from->attachmentThreshold_, drawOrder = mix < from->drawOrderThreshold_;
    float animationLast = from->animationLast_, animationTime = from->getAnimationTime();
    // With `from` at alpha 1, interruptAlpha_ 1 and the mix at 0.3, alphaHold is 1 and alphaMix
    // 0.7. If `from` was only a quarter mixed in when interrupted, an interruptAlpha_ of 0.25
    // makes them 0.25 and 0.175.
    float alphaHold = from->alpha_ * to->interruptAlpha_, alphaMix = alphaHold * (1 - mix);

    const auto& timelines = from->animation_->getTimelines();
    if (from->modes_.size() != timelines.size()) computeModes();
    for (size_t k = 0; k < timelines.size(); ++k) {
        const Timeline& t = *timelines[k];
        TrackEntry::Mode mode = from->modes_[k];
        MixBlend tb;
        float alpha;
        switch (mode) {
        case TrackEntry::Mode::Subsequent: tb = blend; alpha = alphaMix; break;
        case TrackEntry::Mode::First: tb = MixBlend::Setup; alpha = alphaMix; break;
        // Hold keeps the old value at full strength while the next entry blends over it. Fading
        // both would dip: with a setup value of 0 and both animations at 10, halfway through gives
        // 5 and then 7.5 instead of 10.
        default: tb = MixBlend::Setup; alpha = alphaHold; break;
        }
        if (isSwitchTimeline(t)) {
            bool keep = t.getType() == TimelineType::DrawOrder ? drawOrder : attachments;
            if (keep) {
                t.apply(skeleton, animationLast, animationTime, events, alpha, tb, MixDirection::In);
            } else if (mode == TrackEntry::Mode::First) {
                // What only the old entry switched goes back to the setup state.
                t.apply(skeleton, animationLast, animationTime, events, alpha, MixBlend::Setup, MixDirection::Out);
            }
            continue;
        }
        t.apply(skeleton, animationLast, animationTime, events, alpha, tb, MixDirection::Out);
    }

    // An instant switch queues neither events nor Complete for the old entry, but the shared
    // events_ is cleared either way.
    if (to->mixDuration_ > 0) queueEvents(from, animationTime);
    events_.clear();
    from->nextAnimationLast_ = animationTime;
    from->nextTrackLast_ = from->trackTime_;
    // The chain shortens from its oldest end. The recursive call above may have just removed the
    // deeper entry, so several finished mixes can go in one pass.
    if (mix >= 1 && !from->mixingFrom_) {
        // Mixed out at full strength (what only it keyed is back at setup): it has ended.
        to->mixingFrom_ = nullptr;
        from->mixingTo_ = nullptr;
        queue(EventType::End, from);
    }
    return mix;
}

// Take a loop of 2 seconds starting at 0, last posed at 1.8 and now at 2.3, with events 1.9 and
// 0.1 collected. 1.9 is not below 1.8 and goes first; Complete follows, since floor(2.3 / 2) = 1
// exceeds floor(1.8 / 2) = 0; 0.1 stops the first loop and goes last.
void AnimationState::queueEvents(TrackEntry* entry, float animationTime) {
    float start = entry->animationStart_, end = entry->animationEnd_, duration = end - start;
    float trackLastWrapped = duration != 0 ? std::fmod(entry->trackLast_, duration) : 0;

    // Events before the loop's end come before its completion, the rest after it.
    size_t i = 0, n = events_.size();
    for (; i < n; ++i) {
        const Event* e = events_[i];
        if (e->time < trackLastWrapped) break;
        if (e->time > end) continue;
        queue(EventType::Event, entry, e);
    }
    // A last time of -1 is raised to 0, or floor(-1 / 2) = -1 would report a completion on the
    // first frame. Without looping, the time stops at the end, so the next frame's animationLast_
    // is no longer below it.
    bool complete;
    if (entry->loop_)
        complete = duration == 0 || std::floor(entry->trackTime_ / duration) >
                                        std::floor(std::max(entry->trackLast_, 0.0f) / duration);
    else complete = animationTime >= end && entry->animationLast_ < end;
    if (complete) queue(EventType::Complete, entry);
    for (; i < n; ++i) {
        if (events_[i]->time < start) continue;
        queue(EventType::Event, entry, events_[i]);
    }
}

// Which timelines of each entry set a property first (from the setup pose), set it after an
// earlier entry or track, or must hold it while the next entry mixes in.
void AnimationState::computeModes() {
    animationsChanged_ = false;
    propertyKeys_.clear();
    // Entries are visited in posing order, tracks upward and each fade chain from its oldest
    // entry, because the first to insert a key is the one that starts from setup.
    for (TrackEntry* entry : tracks_) {
        if (!entry) continue;
        while (entry->mixingFrom_) entry = entry->mixingFrom_;
        for (; entry; entry = entry->mixingTo_) computeModes(entry);
    }
}

// If A on the lowest track fades into B and both key the same curve property, A inserts the key
// first and becomes Hold; B finds it taken and becomes Subsequent.
void AnimationState::computeModes(TrackEntry* entry) {
    const TrackEntry* to = entry->mixingTo_;
    const auto& timelines = entry->animation_->getTimelines();
    entry->modes_.assign(timelines.size(), TrackEntry::Mode::First);
    for (size_t k = 0; k < timelines.size(); ++k) {
        const Timeline& t = *timelines[k];
        bool seen = false;
        // There is no early exit: each key has to be inserted, or a later entry sharing one would
        // count as first.
        for (uint64_t key : t.getPropertyKeys())
            if (!propertyKeys_.insert(key)) seen = true;
        if (seen) {
            entry->modes_[k] = TrackEntry::Mode::Subsequent;
            continue;
        }
        // Other kinds stay First here, so a switch timeline does not reach applyMixingFrom() as
        // Hold.
        if (!to || t.getType() != TimelineType::Curve) continue;
        for (uint64_t key : t.getPropertyKeys())
            if (to->animation_->hasProperty(key)) entry->modes_[k] = TrackEntry::Mode::Hold;
    }
}

// ---- entries ----

TrackEntry* AnimationState::newEntry(int track, const Animation* animation, bool loop, TrackEntry* last) {
    if (freeEntries_.empty()) {
        entries_.push_back(std::make_unique<TrackEntry>());
    } else {
        // A disposed entry again, as new but for the memory of its modes.
        std::unique_ptr<TrackEntry> reused = std::move(freeEntries_.back());
        freeEntries_.pop_back();
        std::vector<TrackEntry::Mode> modes = std::move(reused->modes_);
        *reused = TrackEntry();
        modes.clear();
        reused->modes_ = std::move(modes);
        entries_.push_back(std::move(reused));
    }
    TrackEntry* e = entries_.back().get();
    e->trackIndex_ = track;
    e->animation_ = animation;
    e->loop_ = loop;
    e->animationEnd_ = animation->getDuration();
    e->mixDuration_ = last ? data_->getMix(last->animation_, animation) : 0;
    return e;
}

// Needs tracks_ to reach `track` already. The old entry stays linked as mixingFrom_, which
// update() and apply() follow until the fade is done. `interrupt` is false when the old entry has
// had its Interrupt before.
void AnimationState::setCurrent(int track, TrackEntry* entry, bool interrupt) {
    TrackEntry* from = tracks_[track];
    tracks_[track] = entry;
    if (from) {
        if (interrupt) queue(EventType::Interrupt, from);
        entry->mixingFrom_ = from;
        from->mixingTo_ = entry;
        entry->mixTime_ = 0;
        // An interrupted mix carries its progress over.
        if (from->mixingFrom_ && from->mixDuration_ > 0)
            entry->interruptAlpha_ *= std::min(1.0f, from->mixTime_ / from->mixDuration_);
    }
    queue(EventType::Start, entry);
}

// Followers that never became current get Dispose without End. Cutting next_ keeps update() from
// starting one of them.
void AnimationState::disposeNext(TrackEntry* entry) {
    for (TrackEntry* next = entry->next_; next; next = next->next_) queue(EventType::Dispose, next);
    entry->next_ = nullptr;
}

TrackEntry* AnimationState::setAnimation(int track, const std::string& name, bool loop) {
    const Animation* a = data_ && data_->getSkeletonData() ? data_->getSkeletonData()->findAnimation(name) : nullptr;
    if (!a) {
        logLine("animation state: animation not found: " + name);
        return nullptr;
    }
    return setAnimation(track, a, loop);
}

TrackEntry* AnimationState::setAnimation(int track, const Animation* animation, bool loop) {
    if (!animation || !validTrack(track)) return nullptr;
    if (tracks_.size() <= static_cast<size_t>(track)) tracks_.resize(track + 1, nullptr);
    bool interrupt = true;
    TrackEntry* current = tracks_[track];
    if (current) {
        if (current->nextTrackLast_ == -1) {
            // Never shown: drop it rather than mixing from it.
            tracks_[track] = current->mixingFrom_;
            if (current->mixingFrom_) current->mixingFrom_->mixingTo_ = nullptr;
            queue(EventType::Interrupt, current);
            queue(EventType::End, current);
            disposeNext(current);
            // The new entry mixes from the one the dropped entry had replaced, if it is still
            // fading. That one had its Interrupt back then, so setCurrent() must not queue
            // another.
            current = current->mixingFrom_;
            interrupt = false;
        } else {
            disposeNext(current);
        }
    }
    TrackEntry* entry = newEntry(track, animation, loop, current);
    setCurrent(track, entry, interrupt);
    // Outside a drain, Start is delivered here, so a start listener put on the returned entry
    // comes too late for it.
    drain();
    return entry;
}

TrackEntry* AnimationState::addAnimation(int track, const std::string& name, bool loop, float delay) {
    const Animation* a = data_ && data_->getSkeletonData() ? data_->getSkeletonData()->findAnimation(name) : nullptr;
    if (!a) {
        logLine("animation state: animation not found: " + name);
        return nullptr;
    }
    return addAnimation(track, a, loop, delay);
}

TrackEntry* AnimationState::addAnimation(int track, const Animation* animation, bool loop, float delay) {
    if (!animation || !validTrack(track)) return nullptr;
    if (tracks_.size() <= static_cast<size_t>(track)) tracks_.resize(track + 1, nullptr);
    TrackEntry* last = tracks_[track];
    if (last)
        while (last->next_) last = last->next_;
    TrackEntry* entry = newEntry(track, animation, loop, last);
    // On an idle track the entry becomes current at once; apply() passes over it until update()
    // has counted its delay_ down.
    if (!last) {
        setCurrent(track, entry, true);
        drain();
    } else {
        last->next_ = entry;
        // Take a `last` of 2 seconds, a mix of 0.3 and a delay of 0 passed in. A single play at
        // time 0 gives 2 - 0.3 = 1.7, and one already at 3 gives 2.7. A loop at 5 ends its turn at
        // 2 * (1 + 2) = 6, which gives 5.7.
        if (delay <= 0) {
            float duration = last->animationEnd_ - last->animationStart_;
            if (duration != 0) {
                if (last->loop_) delay += duration * (1 + std::floor(last->trackTime_ / duration));
                else delay += std::max(duration, last->trackTime_);
                delay -= data_->getMix(last->animation_, animation);
            } else {
                delay = last->trackTime_;
            }
        }
    }
    entry->delay_ = delay;
    return entry;
}

TrackEntry* AnimationState::setEmptyAnimation(int track, float mixDuration) {
    TrackEntry* e = setAnimation(track, &emptyAnimation(), false);
    if (e) {
        // Overrides the mix that newEntry() looked up. With trackEnd_ set to match, update() can
        // remove the entry once its fade is over.
        e->mixDuration_ = mixDuration;
        e->trackEnd_ = mixDuration;
    }
    return e;
}

TrackEntry* AnimationState::addEmptyAnimation(int track, float mixDuration, float delay) {
    if (delay <= 0) delay -= mixDuration;
    TrackEntry* e = addAnimation(track, &emptyAnimation(), false, delay);
    if (e) {
        e->mixDuration_ = mixDuration;
        e->trackEnd_ = mixDuration;
    }
    return e;
}

void AnimationState::clearTracks() {
    // Holding draining_ keeps each clearTrack() from calling listeners while other tracks are
    // still filled. The old flag is put back, not false, because a listener may have called this
    // from inside drain().
    bool wasDraining = draining_;
    draining_ = true;
    for (size_t i = 0; i < tracks_.size(); ++i) clearTrack(static_cast<int>(i));
    tracks_.clear();
    draining_ = wasDraining;
    drain();
}

// Ends the current entry and each one still fading beneath it, and disposes of the queue. The
// skeleton keeps the pose it has.
void AnimationState::clearTrack(int track) {
    if (track < 0 || static_cast<size_t>(track) >= tracks_.size()) return;
    TrackEntry* current = tracks_[track];
    if (!current) return;
    queue(EventType::End, current);
    disposeNext(current);
    TrackEntry* entry = current;
    while (TrackEntry* from = entry->mixingFrom_) {
        queue(EventType::End, from);
        entry->mixingFrom_ = nullptr;
        entry->mixingTo_ = nullptr;
        entry = from;
    }
    tracks_[track] = nullptr;
    drain();
}

// ---- notifications ----

void AnimationState::queue(EventType type, TrackEntry* entry, const Event* event) {
    queue_.push_back({type, entry, event});
    // Only these two go with a change in which entries are posed, so the next apply() works the
    // modes out again.
    if (type == EventType::Start || type == EventType::End) animationsChanged_ = true;
}

void AnimationState::drain() {
    // A call from inside a listener returns here, and the loop already running delivers what it
    // queued.
    if (draining_) return;
    draining_ = true;
    // Listeners may queue more; the loop picks those up too. Copies of the listeners are called
    // so that a listener may replace itself.
    for (size_t i = 0; i < queue_.size(); ++i) {
        // A copy, since a listener that queues more may make queue_ reallocate.
        Queued q = queue_[i];
        TrackEntry* e = q.entry;
        if (e->disposed_) continue;
        auto notify = [&](const TrackEntry::Listener& own, EventType type) {
            if (TrackEntry::Listener fn = own) fn(e);
            if (Listener fn = listener_) fn(type, e, nullptr);
        };
        switch (q.type) {
        case EventType::Start: notify(e->onStart_, EventType::Start); break;
        case EventType::Interrupt: notify(e->onInterrupt_, EventType::Interrupt); break;
        case EventType::Complete: notify(e->onComplete_, EventType::Complete); break;
        case EventType::Event:
            if (TrackEntry::EventListener fn = e->onEvent_) fn(e, *q.event);
            if (Listener fn = listener_) fn(EventType::Event, e, q.event);
            break;
        case EventType::End:
            // End runs on into Dispose, so callers queue just the one. disposed_ is set after the
            // listeners, which still see the entry intact.
            notify(e->onEnd_, EventType::End);
            [[fallthrough]];
        case EventType::Dispose:
            notify(e->onDispose_, EventType::Dispose);
            e->disposed_ = true;
            break;
        }
    }
    queue_.clear();
    draining_ = false;
    // Disposed entries are kept for reuse (their listeners dropped now: they may hold resources).
    size_t kept = 0;
    // Live entries close up over the gaps in their old order; moving a unique_ptr onto itself
    // leaves it intact.
    for (auto& entry : entries_) {
        if (!entry->disposed_) {
            entries_[kept++] = std::move(entry);
            continue;
        }
        entry->onStart_ = nullptr;
        entry->onInterrupt_ = nullptr;
        entry->onEnd_ = nullptr;
        entry->onComplete_ = nullptr;
        entry->onDispose_ = nullptr;
        entry->onEvent_ = nullptr;
        freeEntries_.push_back(std::move(entry));
    }
    entries_.resize(kept);
}

} // namespace skel
