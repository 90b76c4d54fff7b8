// Tween: a lightweight handle to one tween in a scene's TweenManager, with the fluent
// setters that configure it. Game code gets one from a TweenManager::Do... builder and
// may keep it as long as it likes: the handle carries a generation count, so once the
// tween has finished or been killed (and its slot reused) every call on it is a
// harmless no-op and the queries read false. A default-made handle, or the one returned
// when the pool is full, behaves the same way. Main thread only.
//
//   auto t = scene.tweens.DoLocalMove(tr, {0, 5, 0}, 0.6f).SetEase(Ease::OutCubic)
//                .SetDelay(0.1f).SetLoops(-1).OnComplete([this] { ... });
//   t.Kill(/*complete=*/false);
//
// Setters take effect from the next step; the ones that shape time (delay, loops) must be
// set before the tween starts, and before it is put into a TweenSequence.
#pragma once

#include <cstdint>

#include "platform/Easing.h"
#include "platform/InplaceFunction.h"

class Object;
class TweenManager;

enum class LoopType : std::uint8_t {
    Restart,  // every loop jumps back to the start value
    Yoyo,     // odd loops play backwards (same curve mirrored in time)
};

using TweenCallback = InplaceFunction<void()>;

class Tween {
public:
    Tween() = default;

    Tween SetEase(Ease ease) const;
    // Seconds to wait before the tween starts; the start value is read when it ends.
    Tween SetDelay(float seconds) const;
    // Number of plays in total; -1 loops for ever (OnComplete then never runs unless the
    // tween is killed with complete). 0 is taken as 1.
    Tween SetLoops(int loops, LoopType type = LoopType::Restart) const;
    // true: runs on unscaled time (moves while the time scale is 0). Ignored inside a
    // sequence, which runs its children on its own time.
    Tween SetUpdate(bool unscaled) const;
    // The end value is an offset from the start value: added for vectors, colours and
    // Euler angles (which may then exceed 360 for whole turns), start * end for
    // quaternion rotations (a turn in the object's own frame).
    Tween SetRelative(bool relative = true) const;
    // The tween dies silently (no OnComplete, its setter untouched) once target has been
    // destroyed. Tweens made for a Transform are linked to it already.
    Tween SetLink(Object& target) const;
    // Keys for TweenManager::KillTweensOf / KillById; never dereferenced. Transform tweens
    // have their Transform as target.
    Tween SetTarget(const void* target) const;
    Tween SetId(int id) const;
    // Runs inside TweenManager::Advance (or inside Kill with complete) after the end value
    // is set; the tween is no longer active by then. May create and kill tweens.
    Tween OnComplete(TweenCallback callback) const;
    // Runs after every step that moved the value (never while its time stands still).
    // Either callback may replace or clear itself while it runs.
    Tween OnUpdate(TweenCallback callback) const;

    // complete: jump to the end value and run OnComplete first (skipped when the linked
    // target is gone). A tween inside a sequence is killed through its sequence only.
    void Kill(bool complete = false) const;
    void Pause() const;
    void Play() const;

    // Alive: waiting, delayed, running or paused, standalone or inside a sequence.
    bool IsActive() const;
    // Active and not paused.
    bool IsPlaying() const;
    // Seconds of one loop; 0 for a dead handle.
    float Duration() const;
    int CompletedLoops() const;

    bool operator==(const Tween&) const = default;

private:
    friend class TweenManager;
    friend class TweenSequence;
    template <typename F>
    Tween With(F&& change) const;  // runs change on the live slot, if any
    Tween(TweenManager* manager, std::uint32_t index, std::uint32_t generation)
        : _manager(manager), _index(index), _generation(generation) {}

    TweenManager* _manager = nullptr;
    std::uint32_t _index = 0;
    std::uint32_t _generation = 0;
};
