#include "engine/base/WorkQueue.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace eng {

namespace {

struct Pool {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<WorkQueue::Task> tasks;
    std::vector<std::thread> threads;
    std::vector<WorkQueue::Task> exitHooks;
    size_t busy = 0; // queued + running
    bool stopping = false;
    bool atexitInstalled = false;
};

Pool& pool() {
    // Never destroyed: threads may still look at it while static objects go at exit.
    static Pool* p = new Pool();
    return *p;
}

void serve() {
#ifdef __linux__
    // Below the game thread: a frame must not wait for a core while pictures decode (on Linux
    // and Android a thread's nice value is its own).
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
    Pool& p = pool();
    std::unique_lock<std::mutex> lock(p.mutex);
    for (;;) {
        p.wake.wait(lock, [&] { return p.stopping || !p.tasks.empty(); });
        if (p.tasks.empty()) { // stopping, nothing left
            std::vector<WorkQueue::Task> hooks = p.exitHooks;
            lock.unlock();
            for (auto& h : hooks) h();
            return;
        }
        WorkQueue::Task task = std::move(p.tasks.front());
        p.tasks.pop_front();
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
        if (--p.busy == 0) p.idle.notify_all();
    }
}

} // namespace

unsigned WorkQueue::threadCount() {
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 1u, 3u);
}

void WorkQueue::submit(Task task) {
    if (!task) return;
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (p.threads.empty()) {
        p.stopping = false;
        // Joined before the static objects the tasks use (file utilities, logs) are destroyed:
        // handlers registered later run earlier.
        if (!p.atexitInstalled) {
            p.atexitInstalled = true;
            std::atexit([] { WorkQueue::shutdown(); });
        }
        for (unsigned i = 0; i < threadCount(); ++i) p.threads.emplace_back(serve);
    }
    p.tasks.push_back(std::move(task));
    ++p.busy;
    p.wake.notify_one();
}

void WorkQueue::addThreadExitHook(Task hook) {
    if (!hook) return;
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.exitHooks.push_back(std::move(hook));
}

void WorkQueue::waitIdle() {
    Pool& p = pool();
    std::unique_lock<std::mutex> lock(p.mutex);
    p.idle.wait(lock, [&] { return p.busy == 0; });
}

size_t WorkQueue::busyCount() {
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.busy;
}

void WorkQueue::shutdown() {
    Pool& p = pool();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.stopping = true;
        threads.swap(p.threads);
    }
    p.wake.notify_all();
    for (auto& t : threads)
        if (t.joinable()) t.join();
}

} // namespace eng
