#include "engine/base/GameThread.h"

#include <atomic>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/base/Log.h"

namespace eng {
namespace {

struct State {
    // The game thread; a default id while none is bound.
    std::atomic<std::thread::id> owner{std::thread::id()};
    std::mutex mutex;  // guards queue and handler
    std::deque<GameThread::Task> queue;
    GameThread::ViolationHandler handler;
};

State& state() {
    // Never destroyed: other threads may post while the process exits.
    static State* s = new State();
    return *s;
}

void defaultViolation(const char* what) {
    log("ZELTOLOG | thread: %s called off the game thread", what);
#ifndef NDEBUG
    std::abort();
#endif
}

} // namespace

void GameThread::bindToCurrentThread() {
    state().owner.store(std::this_thread::get_id());
}

void GameThread::unbind() {
    State& s = state();
    std::deque<Task> dropped;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.owner.store(std::thread::id());
        dropped.swap(s.queue);
    }
    // Destroyed outside the lock: a task's captures may post or log when they go.
}

bool GameThread::isBound() { return state().owner.load() != std::thread::id(); }

bool GameThread::isCurrent() {
    std::thread::id owner = state().owner.load();
    return owner != std::thread::id() && owner == std::this_thread::get_id();
}

void GameThread::post(Task task) {
    if (!task) return;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.queue.push_back(std::move(task));
}

bool GameThread::runOrPost(Task task) {
    if (!task) return false;
    if (!isCurrent()) {
        post(std::move(task));
        return false;
    }
    // Work queued earlier by other threads goes first, so the order of requests holds.
    runPending();
    task();
    return true;
}

size_t GameThread::runPending() {
    if (!isCurrent()) {
        check("GameThread::runPending");
        return 0;
    }
    State& s = state();
    std::deque<Task> batch;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        batch.swap(s.queue);
    }
    for (Task& t : batch) t();
    return batch.size();
}

size_t GameThread::pendingCount() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.queue.size();
}

void GameThread::check(const char* what) {
    State& s = state();
    std::thread::id owner = s.owner.load();
    if (owner == std::thread::id() || owner == std::this_thread::get_id()) return;
    ViolationHandler handler;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        handler = s.handler;
    }
    if (handler) handler(what);
    else defaultViolation(what);
}

GameThread::ViolationHandler GameThread::setViolationHandler(ViolationHandler handler) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return std::exchange(s.handler, std::move(handler));
}

} // namespace eng
