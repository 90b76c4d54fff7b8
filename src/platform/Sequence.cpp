#include "platform/Sequence.h"

#include <algorithm>
#include <cassert>
#include <new>

#include "platform/Log.h"

namespace {

// Coroutine frames are recycled by size class; frames larger than the biggest class
// (rare, deep locals) go to the heap.
class FramePool {
public:
    static constexpr std::size_t CLASS_SIZES[] = {128, 256, 512, 1024, 2048, 4096};
    static constexpr std::size_t CLASS_COUNT = sizeof(CLASS_SIZES) / sizeof(CLASS_SIZES[0]);

    void* Allocate(std::size_t size) {
        const std::size_t c = ClassOf(size);
        if (c == CLASS_COUNT) return ::operator new(size);
        if (FreeBlock* b = _free[c]) {
            _free[c] = b->next;
            return b;
        }
        return ::operator new(CLASS_SIZES[c]);
    }
    void Free(void* p, std::size_t size) noexcept {
        const std::size_t c = ClassOf(size);
        if (c == CLASS_COUNT) {
            ::operator delete(p);
            return;
        }
        auto* b = static_cast<FreeBlock*>(p);
        b->next = _free[c];
        _free[c] = b;
    }
    // Frames kept ready in every class, so that a sequence of a kind first started in play
    // (a game over's delayed interstitial) finds its frame made. Once per thread.
    void Prefill() {
        if (_prefilled) return;
        _prefilled = true;
        for (std::size_t c = 0; c < CLASS_COUNT; ++c) {
            for (int i = 0; i < PREFILL_PER_CLASS; ++i) Free(::operator new(CLASS_SIZES[c]), CLASS_SIZES[c]);
        }
    }
    ~FramePool() {
        for (auto*& head : _free) {
            while (head) {
                FreeBlock* next = head->next;
                ::operator delete(head);
                head = next;
            }
        }
    }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    static std::size_t ClassOf(std::size_t size) {
        std::size_t c = 0;
        while (c < CLASS_COUNT && CLASS_SIZES[c] < size) ++c;
        return c;
    }
    static constexpr int PREFILL_PER_CLASS = 4;
    FreeBlock* _free[CLASS_COUNT] = {};
    bool _prefilled = false;
};

// Sequences run on the main thread only, but tests may drive scenes from several
// threads; one pool per thread keeps them apart. A Scene must therefore not outlive
// its thread (no Scene with static storage duration).
FramePool& Pool() {
    thread_local FramePool pool;
    return pool;
}

}  // namespace

void* Sequence::promise_type::operator new(std::size_t size) { return Pool().Allocate(size); }
void Sequence::promise_type::operator delete(void* p, std::size_t size) noexcept { Pool().Free(p, size); }

namespace sequence_detail {

void SuspendFor(Sequence::Handle h, SequenceWait::Kind kind, double seconds) {
    auto& p = h.promise();
    assert(p.scheduler && "a sequence waits only after StartSequence");
    p.wait.kind = kind;
    p.wait.condition.Reset();
    p.wait.frame = p.scheduler->FrameForWait(kind);
    if (kind == SequenceWait::Kind::ScaledSeconds) p.wait.until = p.scheduler->Clock(true) + seconds;
    if (kind == SequenceWait::Kind::UnscaledSeconds) p.wait.until = p.scheduler->Clock(false) + seconds;
}

void SuspendUntil(Sequence::Handle h, InplaceFunction<bool(), 48> condition) {
    auto& p = h.promise();
    p.wait.kind = SequenceWait::Kind::Until;
    p.wait.condition = std::move(condition);
    p.wait.frame = p.scheduler->FrameForWait(SequenceWait::Kind::Until);
}

}  // namespace sequence_detail

SequenceScheduler::SequenceScheduler(const Time& time) : _time(time) {
    Pool().Prefill();
    _running.reserve(64);
    _executing.reserve(16);
    _delayed.reserve(64);
}

SequenceScheduler::~SequenceScheduler() {
    for (auto& r : _running) {
        if (r.handle) r.handle.destroy();
    }
}

double SequenceScheduler::Clock(bool scaled) const { return scaled ? _time.time : _time.unscaledTime; }

int SequenceScheduler::FrameForWait(SequenceWait::Kind kind) const {
    // A wait never ends in the frame that began it, except the end-of-frame wait begun
    // before this frame's end-of-frame step.
    if (kind == SequenceWait::Kind::EndOfFrame) return _inEndOfFrame ? _time.frameCount + 1 : _time.frameCount;
    return _time.frameCount + 1;
}

SequenceHandle SequenceScheduler::Start(Component* owner, Sequence sequence) {
    Sequence::Handle h = sequence.Release();
    if (!h) return {};
    h.promise().scheduler = this;
    const std::uint64_t id = ++_nextId;
    _running.push_back(Running{id, owner, h});
    Resume(_running.size() - 1);  // up to the first wait, inside the caller's frame step
    return SequenceHandle{id};
}

SequenceHandle SequenceScheduler::Invoke(Component* owner, InplaceFunction<void()> fn, float delay, bool unscaled) {
    const std::uint64_t id = ++_nextId;
    _delayed.push_back(Delayed{id, owner, std::move(fn), Clock(!unscaled) + delay, _time.frameCount + 1, unscaled});
    return SequenceHandle{id};
}

void SequenceScheduler::Stop(SequenceHandle handle) {
    if (!handle) return;
    for (auto& r : _running) {
        if (r.id == handle.id && r.handle) {
            Kill(r);
            return;
        }
    }
    for (auto& d : _delayed) {
        if (d.id == handle.id) {
            d.owner = nullptr;
            d.fn.Reset();
            _dirty = true;
            return;
        }
    }
}

void SequenceScheduler::StopSequencesOf(const Component* owner) {
    for (auto& r : _running) {
        if (r.owner == owner && r.handle) Kill(r);
    }
}

void SequenceScheduler::StopInvokesOf(const Component* owner) {
    for (auto& d : _delayed) {
        if (d.owner == owner) {
            d.owner = nullptr;
            d.fn.Reset();
            _dirty = true;
        }
    }
}

bool SequenceScheduler::IsRunning(SequenceHandle handle) const {
    for (const auto& r : _running) {
        if (r.id == handle.id) return r.owner != nullptr && !r.handle.done();
    }
    for (const auto& d : _delayed) {
        if (d.id == handle.id) return d.owner != nullptr;
    }
    return false;
}

int SequenceScheduler::runningCount() const {
    int n = 0;
    for (const auto& r : _running) n += (r.owner != nullptr && r.handle) ? 1 : 0;
    return n;
}

bool SequenceScheduler::Due(const SequenceWait& w) const {
    if (w.frame > _time.frameCount) return false;
    switch (w.kind) {
        case SequenceWait::Kind::NextFrame: return true;
        case SequenceWait::Kind::ScaledSeconds: return _time.time >= w.until;
        case SequenceWait::Kind::UnscaledSeconds: return _time.unscaledTime >= w.until;
        case SequenceWait::Kind::Until: return w.condition();
        case SequenceWait::Kind::EndOfFrame:
        case SequenceWait::Kind::None: return false;
    }
    return false;
}

void SequenceScheduler::Kill(Running& r) {
    r.owner = nullptr;
    _dirty = true;
    // A frame that is running (a sequence stopping itself or the one that started it)
    // cannot be destroyed now; Compact reclaims it once it has suspended.
    if (std::find(_executing.begin(), _executing.end(), r.handle) == _executing.end()) {
        r.handle.destroy();
        r.handle = {};
    }
}

void SequenceScheduler::Resume(std::size_t index) {
    // Copy the handle: resuming may start sequences and grow _running.
    Sequence::Handle h = _running[index].handle;
    _executing.push_back(h);
    h.resume();
    _executing.pop_back();
    if (h.done()) {
        // Find it again: the vector may have grown while it ran.
        for (auto& r : _running) {
            if (r.handle == h) {
                r.owner = nullptr;
                break;
            }
        }
        _dirty = true;
    }
}

void SequenceScheduler::ResumeDue() {
    const std::size_t count = _running.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (_running[i].owner && _running[i].handle && Due(_running[i].handle.promise().wait)) Resume(i);
    }
    // Delayed calls: index loop, since a call may schedule another.
    for (std::size_t i = 0; i < _delayed.size(); ++i) {
        Delayed& d = _delayed[i];
        if (!d.owner || d.frame > _time.frameCount) continue;
        if ((d.unscaled ? _time.unscaledTime : _time.time) < d.due) continue;
        InplaceFunction<void()> fn = std::move(d.fn);
        d.owner = nullptr;
        _dirty = true;
        fn();
    }
    Compact();
}

void SequenceScheduler::ResumeEndOfFrame() {
    _inEndOfFrame = true;
    const std::size_t count = _running.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (!_running[i].owner || !_running[i].handle) continue;
        const SequenceWait& w = _running[i].handle.promise().wait;
        if (w.kind == SequenceWait::Kind::EndOfFrame && w.frame <= _time.frameCount) Resume(i);
    }
    _inEndOfFrame = false;
    Compact();
}

void SequenceScheduler::Compact() {
    if (!_dirty) return;
    _dirty = false;
    std::size_t w = 0;
    for (std::size_t r = 0; r < _running.size(); ++r) {
        if (_running[r].owner) {
            _running[w++] = _running[r];
        } else if (_running[r].handle) {
            _running[r].handle.destroy();
        }
    }
    _running.resize(w);
    _delayed.erase(std::remove_if(_delayed.begin(), _delayed.end(), [](const Delayed& d) { return d.owner == nullptr; }),
                   _delayed.end());
}
