// Delayed sequences: C++ coroutines that wait across frames. Write a member function
// returning Sequence and co_await one of the waits below; start it with
// Component::StartSequence. Coroutine frames come from a recycling pool, so a steady
// game allocates nothing for them after warm-up.
//
//   Sequence LevelManager::ClearCheckLater() {
//       co_await WaitForSeconds{0.3f};
//       isLevelUpScoreAlreadyChecked = false;
//   }
//
// Do not make a capturing lambda a coroutine: its captures die with the temporary
// closure. Use a member function (which keeps `this`) or pass values as parameters.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "platform/InplaceFunction.h"
#include "platform/Time.h"

class Component;
class SequenceScheduler;

struct SequenceHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const SequenceHandle&) const = default;
};

// What a suspended sequence waits for.
struct SequenceWait {
    enum class Kind { None, NextFrame, ScaledSeconds, UnscaledSeconds, EndOfFrame, Until };
    Kind kind = Kind::None;
    double until = 0.0;                   // clock value to reach, for the two seconds kinds
    int frame = 0;                        // first frame in which it may resume
    InplaceFunction<bool(), 48> condition;  // for Until
};

class Sequence {
public:
    struct promise_type {
        SequenceScheduler* scheduler = nullptr;
        SequenceWait wait;

        Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        // The game reports failures without throwing; an escaping exception is a bug.
        void unhandled_exception() noexcept { std::terminate(); }

        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    Sequence(Sequence&& o) noexcept : _handle(o._handle) { o._handle = {}; }
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (_handle) _handle.destroy();
            _handle = o._handle;
            o._handle = {};
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() {
        if (_handle) _handle.destroy();
    }

    Handle Release() {
        Handle h = _handle;
        _handle = {};
        return h;
    }

private:
    explicit Sequence(Handle h) : _handle(h) {}
    Handle _handle{};
};

namespace sequence_detail {
void SuspendFor(Sequence::Handle h, SequenceWait::Kind kind, double seconds);
void SuspendUntil(Sequence::Handle h, InplaceFunction<bool(), 48> condition);
}  // namespace sequence_detail

// Waits seconds of scaled time (never ends while the time scale is 0).
struct WaitForSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const {
        sequence_detail::SuspendFor(h, SequenceWait::Kind::ScaledSeconds, seconds);
    }
    void await_resume() const noexcept {}
};

// Waits seconds of unscaled time.
struct WaitForSecondsRealtime {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const {
        sequence_detail::SuspendFor(h, SequenceWait::Kind::UnscaledSeconds, seconds);
    }
    void await_resume() const noexcept {}
};

// Resumes in the sequence step of the next frame.
struct WaitForNextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const { sequence_detail::SuspendFor(h, SequenceWait::Kind::NextFrame, 0); }
    void await_resume() const noexcept {}
};

// Resumes after this frame's rendering, before its deferred destroys.
struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const { sequence_detail::SuspendFor(h, SequenceWait::Kind::EndOfFrame, 0); }
    void await_resume() const noexcept {}
};

// Does not wait when the condition already holds; otherwise tests it once per frame
// in the sequence step.
struct WaitUntil {
    InplaceFunction<bool(), 48> condition;
    bool await_ready() const { return condition(); }
    void await_suspend(Sequence::Handle h) { sequence_detail::SuspendUntil(h, std::move(condition)); }
    void await_resume() const noexcept {}
};

// Runs the sequences and delayed calls of one scene. Owned by the Scene.
class SequenceScheduler {
public:
    explicit SequenceScheduler(const Time& time);
    ~SequenceScheduler();
    SequenceScheduler(const SequenceScheduler&) = delete;
    SequenceScheduler& operator=(const SequenceScheduler&) = delete;

    SequenceHandle Start(Component* owner, Sequence sequence);
    SequenceHandle Invoke(Component* owner, InplaceFunction<void()> fn, float delay, bool unscaled);
    void Stop(SequenceHandle handle);      // a sequence or a delayed call
    void StopSequencesOf(const Component* owner);
    void StopInvokesOf(const Component* owner);
    bool IsRunning(SequenceHandle handle) const;

    void ResumeDue();         // the frame's sequence step
    void ResumeEndOfFrame();  // after rendering
    int runningCount() const;

    // Used by the awaitables while a sequence runs.
    double Clock(bool scaled) const;
    int FrameForWait(SequenceWait::Kind kind) const;

private:
    struct Running {
        std::uint64_t id;
        Component* owner;
        Sequence::Handle handle;
    };
    struct Delayed {
        std::uint64_t id;
        Component* owner;
        InplaceFunction<void()> fn;
        double due;
        int frame;
        bool unscaled;
    };
    void Resume(std::size_t index);
    void Kill(Running& r);
    bool Due(const SequenceWait& w) const;
    void Compact();

    const Time& _time;
    std::vector<Running> _running;
    std::vector<Delayed> _delayed;
    std::vector<Sequence::Handle> _executing;  // frames running now, innermost last
    std::uint64_t _nextId = 0;
    bool _inEndOfFrame = false;
    bool _dirty = false;
};
