// TweenSequence: a handle to a timeline of tweens and callbacks in a scene's
// TweenManager. Game code builds one right after TweenManager::CreateSequence and then
// only keeps the handle to kill it; like Tween it is generation-counted, so calls on a
// finished, killed or never-made sequence are harmless no-ops. Main thread only.
//
//   auto pulse = scene.tweens.CreateSequence()
//                    .Append(scene.tweens.DoScale(tr, big, 0.3f).SetEase(Ease::InQuad))
//                    .Append(scene.tweens.DoScale(tr, normal, 0.3f).SetEase(Ease::OutQuad))
//                    .SetLoops(-1);
//   ...
//   pulse.Kill();  // stops where it is; Kill(true) would finish the loop and call OnComplete
//
// A tween put into a sequence is driven by it alone: its own delay is added to its place
// on the timeline, its loops play inside its span (infinite loops play once), its
// SetUpdate is ignored. Its start value is read when the sequence first reaches it and
// kept for later loops. Items are added only before the sequence starts (it starts in the
// frame after it was made, like a tween); a tween that is already running or in another
// sequence is refused with a log line. If any child's linked target is destroyed, the
// whole sequence dies silently.
#pragma once

#include <cstdint>

#include "platform/Tween.h"

class TweenSequence {
public:
    TweenSequence() = default;

    // After everything added so far.
    TweenSequence Append(Tween tween) const;
    // Together with the most recently appended or inserted tween.
    TweenSequence Join(Tween tween) const;
    // At atSeconds from the sequence start.
    TweenSequence Insert(float atSeconds, Tween tween) const;
    TweenSequence AppendInterval(float seconds) const;
    TweenSequence AppendCallback(TweenCallback callback) const;
    TweenSequence InsertCallback(float atSeconds, TweenCallback callback) const;

    // Plays in total; -1 for ever. Only Restart is supported for sequences (Yoyo logs and
    // restarts).
    TweenSequence SetLoops(int loops, LoopType type = LoopType::Restart) const;
    TweenSequence SetUpdate(bool unscaled) const;
    TweenSequence SetDelay(float seconds) const;
    TweenSequence SetLink(Object& target) const;
    TweenSequence SetTarget(const void* target) const;
    TweenSequence SetId(int id) const;
    // Runs after the last loop (or on Kill(true)); the sequence is no longer active then.
    TweenSequence OnComplete(TweenCallback callback) const;

    // complete: run every remaining item of the current loop to its end (their callbacks
    // included), then OnComplete. Asked again from one of those callbacks it does nothing
    // more; a plain Kill from there stops the completion (no OnComplete).
    void Kill(bool complete = false) const;
    void Pause() const;
    void Play() const;

    bool IsActive() const;
    bool IsPlaying() const;
    // Seconds of one loop as laid out so far.
    float Duration() const;
    int CompletedLoops() const;

    bool operator==(const TweenSequence&) const = default;

private:
    friend class TweenManager;
    template <typename F>
    TweenSequence With(F&& change) const;  // runs change on the live slot, if any
    TweenSequence(TweenManager* manager, std::uint32_t index, std::uint32_t generation)
        : _manager(manager), _index(index), _generation(generation) {}

    TweenManager* _manager = nullptr;
    std::uint32_t _index = 0;
    std::uint32_t _generation = 0;
};
