#pragma once
// Per-frame updates and timed callbacks, keyed by an owner pointer (usually a node) and a key.
#include <functional>
#include <string>
#include <vector>

namespace eng {

class Scheduler {
public:
    using Callback = std::function<void(float)>;
    static constexpr int REPEAT_FOREVER = -1;

    static Scheduler& instance();

    // Every frame, lower priorities first; one update per owner.
    void scheduleUpdate(void* owner, int priority, bool paused, Callback cb);
    void unscheduleUpdate(void* owner);
    // interval 0: every frame; repeat: extra runs after the first, REPEAT_FOREVER for ever.
    void schedule(Callback cb, void* owner, float interval, int repeat, float delay, bool paused,
                  const std::string& key);
    void unschedule(const std::string& key, void* owner);
    bool isScheduled(const std::string& key, const void* owner) const;
    void unscheduleAllForTarget(void* owner);
    void unscheduleAll();
    void pauseTarget(void* owner);
    void resumeTarget(void* owner);
    bool isTargetPaused(const void* owner) const;

    void setTimeScale(float s) { timeScale_ = s; }
    float getTimeScale() const { return timeScale_; }

    void update(float dt);

private:
    struct Timer {
        void* owner;
        std::string key;
        Callback cb;
        float interval, delay, elapsed = 0;
        int repeat, runs = 0;
        bool useDelay;
        bool paused;
        bool removed = false;
    };
    struct Update {
        void* owner;
        int priority;
        Callback cb;
        bool paused;
        bool removed = false;
    };
    void compact();
    void insertUpdate(Update* u);

    std::vector<Update*> updates_;
    std::vector<Update*> pendingUpdates_;
    std::vector<Timer*> timers_;
    std::vector<void*> pausedOwners_;
    float timeScale_ = 1.0f;
    bool updating_ = false;
};

} // namespace eng
