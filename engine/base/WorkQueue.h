#pragma once
// A few background threads for work that would stall a frame (decoding pictures, parsing
// skeletons). Tasks must not touch the scene tree, the director or anything else of the game
// thread; they hand results over through state they share with their submitter. The threads
// start on first use and are joined at exit (or by shutdown()).
#include <cstddef>
#include <functional>

namespace eng {

class WorkQueue {
public:
    using Task = std::function<void()>;

    // Queues the task for a background thread. Safe from any thread.
    static void submit(Task task);
    // Blocks until every task submitted so far has run.
    static void waitIdle();
    // Tasks queued or running.
    static size_t busyCount();
    // Runs what is queued, joins the threads; a later submit starts them again.
    static void shutdown();
    // How many threads serve the queue (at least one, at most three, one core left free).
    static unsigned threadCount();
    // Runs on each background thread as it ends (a library's per-thread state freed there, which
    // it would not free for threads it did not start). Hooks added later run for threads ending
    // later.
    static void addThreadExitHook(Task hook);
};

} // namespace eng
