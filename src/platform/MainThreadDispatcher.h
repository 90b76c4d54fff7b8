// Hands work from other threads (SDK notifications, transfer completions) to the main
// thread. Any thread may Post; the scene drains the queue at the start of every frame,
// so the actions run inside the frame like any other game code.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Actions still queued when the dispatcher is destroyed are dropped unrun.
class MainThreadDispatcher {
public:
    using Action = std::function<void()>;

    // The constructing thread is the main thread.
    MainThreadDispatcher();

    // Whether the caller runs on the main thread (the one Drain is called on), so that a
    // notification raised there can do its work at once instead of a frame later.
    bool IsMainThread() const { return std::this_thread::get_id() == _mainThread; }

    // Thread-safe. The action runs on the thread that calls Drain, after every action
    // posted before it from the same thread. May allocate (it is never on the frame's
    // path). A null action is ignored. The dispatcher must outlive every poster.
    void Post(Action action);

    // Called by the scene at the very start of every frame. Runs, in posting order, the
    // actions queued before the call; actions posted meanwhile (by these actions or by
    // other threads) wait for the next Drain. An empty queue costs one atomic load.
    // A Drain from inside an action does nothing.
    void Drain();

    // Actions posted and not yet run; a snapshot, for tests and diagnostics.
    int pendingCount() const;

private:
    mutable std::mutex _mutex;
    std::vector<Action> _queue;    // guarded by _mutex
    std::vector<Action> _running;  // main thread only; swapped with _queue, keeps capacity
    std::atomic<bool> _hasWork{false};
    bool _draining = false;
    const std::thread::id _mainThread = std::this_thread::get_id();
};
