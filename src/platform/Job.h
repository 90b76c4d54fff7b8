// A background job written as a coroutine: posted to a JobQueue (Job<>), or awaited by
// another job as a step with a result (Job<bool>). A job co_awaits JobQueue::Wait on a
// transfer instead of blocking on it, so the same job runs on a worker thread or, where
// there are no threads, on the main thread between frames. Starts only when its queue
// (or the job awaiting it) resumes it; the Job object owns the coroutine frame.
#pragma once

#include <coroutine>
#include <exception>
#include <type_traits>
#include <utility>

class JobQueueState;

// What every job's promise carries: the queue it runs on (its waits ask it for the mode
// and the stop flag) and, for a step, the job to go on with when the step ends.
// No symmetric transfer (returning the next handle from await_suspend): WebAssembly
// without tail calls cannot compile it. A step that ends while its awaiter is still
// starting it hands back by not suspending the awaiter; one that ends later resumes it.
struct JobPromiseBase {
    JobQueueState* queue = nullptr;
    std::coroutine_handle<> continuation;
    bool starting = false;  // inside the awaiter's first resume of this step

    // Resumes h through a call the optimiser cannot see into: a resume just before a
    // suspend point is otherwise made a tail call, which the web's compiler rejects.
    static void Resume(std::coroutine_handle<> h);

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <typename Promise>
        void await_suspend(std::coroutine_handle<Promise> h) const noexcept {
            // The awaiter may destroy this frame as it goes on: nothing here touches it after.
            JobPromiseBase& promise = h.promise();
            if (promise.continuation && !promise.starting) Resume(promise.continuation);
        }
        void await_resume() const noexcept {}
    };

    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    // Game code reports failures without throwing; an escaping exception is a bug.
    void unhandled_exception() const noexcept { std::terminate(); }
};

template <typename T>
struct JobPromise : JobPromiseBase {
    T value{};
    void return_value(T v) { value = std::move(v); }
};

template <>
struct JobPromise<void> : JobPromiseBase {
    void return_void() const noexcept {}
};

template <typename T = void>
class Job {
public:
    struct promise_type : JobPromise<T> {
        Job get_return_object() { return Job(std::coroutine_handle<promise_type>::from_promise(*this)); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Job() = default;
    Job(Job&& o) noexcept : _handle(std::exchange(o._handle, {})) {}
    Job& operator=(Job&& o) noexcept {
        if (this != &o) {
            if (_handle) _handle.destroy();
            _handle = std::exchange(o._handle, {});
        }
        return *this;
    }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    ~Job() {
        if (_handle) _handle.destroy();
    }

    // For the queue: takes the frame over.
    Handle Release() { return std::exchange(_handle, {}); }

    // Awaited by another job: runs as its step on the same queue, then hands back.
    bool await_ready() const noexcept { return false; }
    template <typename Promise>
    bool await_suspend(std::coroutine_handle<Promise> parent) {
        promise_type& promise = _handle.promise();
        promise.queue = parent.promise().queue;
        promise.continuation = parent;
        promise.starting = true;
        JobPromiseBase::Resume(_handle);
        promise.starting = false;
        return !_handle.done();  // not done: it resumes the awaiter when it ends
    }
    T await_resume() {
        if constexpr (!std::is_void_v<T>) return std::move(_handle.promise().value);
    }

private:
    explicit Job(Handle h) : _handle(h) {}
    Handle _handle{};
};
