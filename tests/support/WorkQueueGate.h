#pragma once
// Holds every background thread of eng::WorkQueue until opened, so a test decides when queued
// work (picture decodes, skeleton reads) may run, whatever the machine's speed. Opening (or the
// end of the gate's scope) lets them go and waits until the queue is idle.
#include <condition_variable>
#include <mutex>

#include "engine/base/WorkQueue.h"

namespace testsupport {

class WorkQueueGate {
public:
    WorkQueueGate() {
        for (unsigned i = 0; i < eng::WorkQueue::threadCount(); ++i)
            eng::WorkQueue::submit([this] {
                std::unique_lock<std::mutex> lock(m_);
                cv_.wait(lock, [this] { return open_; });
            });
    }
    ~WorkQueueGate() { open(); }
    WorkQueueGate(const WorkQueueGate&) = delete;
    WorkQueueGate& operator=(const WorkQueueGate&) = delete;

    void open() {
        {
            std::lock_guard<std::mutex> lock(m_);
            open_ = true;
        }
        cv_.notify_all();
        eng::WorkQueue::waitIdle();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

} // namespace testsupport
