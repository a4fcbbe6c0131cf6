#pragma once
// The game's own thread: the one that runs the frame loop. Everything that touches the scene
// tree, the director or the audio engine runs there. Other threads (the Android UI thread
// delivering life-cycle callbacks, a worker) hand work to it with post(); the frame loop runs
// what was posted at the start of every frame, also while the frame loop is stopped (the
// program keeps calling it, and a stopped director still runs the queue before returning).
//
// The director binds the game thread when it is created. Until a thread is bound, posted work
// waits in the queue. check() reports a call from another thread to the violation handler:
// by default it logs and, in builds without NDEBUG, aborts; tests install a recording one.
#include <cstddef>
#include <functional>

namespace eng {

class GameThread {
public:
    using Task = std::function<void()>;
    using ViolationHandler = std::function<void(const char* what)>;

    // Makes the calling thread the game thread (the director does this when it is created).
    static void bindToCurrentThread();
    // Forgets the game thread and drops the queued work (the director's reset, for tests).
    static void unbind();
    static bool isBound();
    // True on the game thread; false on any other thread and while none is bound.
    static bool isCurrent();

    // Queues the task for the game thread. Safe from any thread.
    static void post(Task task);
    // On the game thread: runs what is queued, then the task, at once. Elsewhere: queues it.
    // True when the task ran before returning.
    static bool runOrPost(Task task);
    // Runs the tasks queued so far, in the order they were posted (game thread only; a call
    // from another thread is a violation and runs nothing). Work posted while they run waits
    // for the next call. Returns how many ran.
    static size_t runPending();
    static size_t pendingCount();

    // Reports `what` to the violation handler when a game thread is bound and the caller is
    // another thread. Cheap on the game thread.
    static void check(const char* what);
    // Installs the violation handler (null restores the default); returns the previous one.
    static ViolationHandler setViolationHandler(ViolationHandler handler);
};

} // namespace eng
