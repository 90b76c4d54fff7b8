// The tween engine of one scene: owns the pooled tweens and sequences, builds them and
// advances them once per frame. The Scene calls Advance in its tween step (after Update
// and the sequence step); game code reaches it as scene.tweens and gets Tween and
// TweenSequence handles back.
//
// Contract:
// - Capacity: the pools are made on first use with the game's capacity, 500 tweens and
//   50 sequences (DEFAULT_TWEEN_CAPACITY / DEFAULT_SEQUENCE_CAPACITY); SetCapacity, early,
//   sizes them otherwise. When a
//   pool is full the builder logs once and returns an invalid handle whose setters do
//   nothing; the getter and setter passed in are dropped unused.
// - No heap allocation when creating, advancing, completing or killing tweens once the
//   pools exist. The first link to an object (any Ref<T> to it) makes its reference
//   anchor once.
// - A tween or sequence first advances in the frame after the one it was made in: made
//   in Update (or inside a callback of this step) it does not move in this frame's tween
//   step. Without a frame clock (SetFrameClock) "the frame it was made in" is counted in
//   tween steps: a tween made between two steps skips the next one.
// - Start values are read when a tween starts advancing (after its delay), so tweens run
//   "from the current value". Tweens are stepped in the order they were made, so of two
//   tweens on the same value the later one wins.
// - Scaled tweens move by deltaTime, unscaled ones by unscaledDeltaTime. A step whose
//   time stands still (time scale 0 for scaled ones) does nothing at all: no zero-length
//   completion, no callback at time 0, no OnUpdate; a start value is read once time moves.
// - Callbacks run inside Advance and may create or kill any tween or sequence, the running
//   one included, and may replace or clear their own callback. Kill(true) on a sequence
//   that is already completing does nothing more.
// - Transform tweens are linked to their Transform: once it is destroyed the tween dies
//   silently without touching it, paused or not. Generic tweens can be linked with SetLink.
// - Euler tweens that are not relative take the shortest way to their end: the start is
//   read as whichever of the two Euler triples of the current rotation is nearer to it.
// - Colour targets go through getter/setter; a renderer's overload is a thin wrapper:
//     Tween DoColor(Material& m, Color end, float d) {
//         return DoColor([&m] { return m.color; }, [&m](Color c) { m.color = c; }, end, d)
//             .SetLink(m).SetTarget(&m);
//     }
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Easing.h"
#include "platform/InplaceFunction.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"
#include "platform/Time.h"
#include "platform/Tween.h"
#include "platform/TweenSequence.h"

class Transform;

class TweenManager {
public:
    static constexpr int DEFAULT_TWEEN_CAPACITY = 500;
    static constexpr int DEFAULT_SEQUENCE_CAPACITY = 50;

    using FloatGetter = InplaceFunction<float()>;
    using FloatSetter = InplaceFunction<void(float)>;
    using IntGetter = InplaceFunction<int()>;
    using IntSetter = InplaceFunction<void(int)>;
    using ColorGetter = InplaceFunction<Color()>;
    using ColorSetter = InplaceFunction<void(Color)>;

    TweenManager() = default;
    ~TweenManager() = default;
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // Sizes the pools (the only allocation the engine makes). Live tweens are kept; the
    // pools never shrink below what they hold. Refused (logged) inside Advance or a callback.
    void SetCapacity(int tweens, int sequences);
    int tweenCapacity() const { return static_cast<int>(_tweens.size()); }
    int sequenceCapacity() const { return static_cast<int>(_sequences.size()); }

    // Easing of tweens made from now on; OutQuad unless changed.
    void SetDefaultEase(Ease ease) { _defaultEase = ease; }
    Ease defaultEase() const { return _defaultEase; }

    // With a clock, "made in frame N" uses time.frameCount (not owned; null to go back to
    // counting tween steps). The scene's Time is the natural choice.
    void SetFrameClock(const Time* time) { _clock = time; }

    // Generic values through a getter/setter pair. Ints are rounded to nearest on the way;
    // alpha tweens change only the a of the colour.
    Tween DoFloat(FloatGetter getter, FloatSetter setter, float end, float duration);
    Tween DoInt(IntGetter getter, IntSetter setter, int end, float duration);
    Tween DoColor(ColorGetter getter, ColorSetter setter, Color end, float duration);
    Tween DoAlpha(ColorGetter getter, ColorSetter setter, float endAlpha, float duration);

    // Transform targets; world positions and rotations go through the parent chain. The
    // single-axis moves leave the other axes to whoever else moves them.
    Tween DoMove(Transform& t, const Vector3& end, float duration);
    Tween DoMoveX(Transform& t, float end, float duration);
    Tween DoMoveY(Transform& t, float end, float duration);
    Tween DoMoveZ(Transform& t, float end, float duration);
    Tween DoLocalMove(Transform& t, const Vector3& end, float duration);
    Tween DoLocalMoveX(Transform& t, float end, float duration);
    Tween DoLocalMoveY(Transform& t, float end, float duration);
    Tween DoLocalMoveZ(Transform& t, float end, float duration);
    // Euler end values in degrees (z, then x, then y); each angle takes the shorter way
    // unless relative.
    Tween DoRotate(Transform& t, const Vector3& endEuler, float duration);
    Tween DoLocalRotate(Transform& t, const Vector3& endEuler, float duration);
    // Spherical interpolation along the shorter arc.
    Tween DoRotateQuaternion(Transform& t, const Quaternion& end, float duration);
    Tween DoLocalRotateQuaternion(Transform& t, const Quaternion& end, float duration);
    // Scale is always the local scale.
    Tween DoScale(Transform& t, const Vector3& end, float duration);
    Tween DoScale(Transform& t, float uniformEnd, float duration) { return DoScale(t, Vector3(uniformEnd), duration); }
    Tween DoLocalScale(Transform& t, const Vector3& end, float duration) { return DoScale(t, end, duration); }
    Tween DoLocalScale(Transform& t, float uniformEnd, float duration) { return DoScale(t, Vector3(uniformEnd), duration); }

    TweenSequence CreateSequence();

    // Kill standalone tweens and sequences whose target (SetTarget, or the Transform) is
    // target / whose id is id (0 is no id and matches nothing); tweens inside sequences
    // go with their sequence only. Returns how many were killed. IsTweening asks the same
    // question without killing.
    int KillTweensOf(const void* target, bool complete = false);
    int KillTweensOf(const Transform& t, bool complete = false) { return KillTweensOf(static_cast<const void*>(&t), complete); }
    int KillById(int id, bool complete = false);
    int KillAll(bool complete = false);
    bool IsTweening(const void* target) const;

    int activeTweenCount() const { return _liveTweens; }
    int activeSequenceCount() const { return _liveSequences; }

    // Called by the scene once per frame, after the sequence step. Seconds.
    void Advance(float deltaTime, float unscaledDeltaTime);

private:
    friend class Tween;
    friend class TweenSequence;

    enum class Kind : std::uint8_t {
        Float, Int, Color, Alpha,
        Position, LocalPosition, LocalScale,
        Rotation, LocalRotation, EulerRotation, LocalEulerRotation,
    };
    static constexpr std::uint8_t ALL_AXES = 0b111;

    struct TweenSlot {
        FloatGetter getFloat;
        FloatSetter setFloat;
        IntGetter getInt;
        IntSetter setInt;
        ColorGetter getColor;
        ColorSetter setColor;
        TweenCallback onComplete;
        TweenCallback onUpdate;
        Ref<Object> link;
        Transform* transform = nullptr;  // read only while link is alive
        const void* target = nullptr;
        Vector4 from{0.0f}, to{0.0f}, by{0.0f};  // by: the end value as given
        Quaternion qFrom{1, 0, 0, 0}, qTo{1, 0, 0, 0}, qBy{1, 0, 0, 0};
        float duration = 0.0f, delay = 0.0f, delayElapsed = 0.0f, elapsed = 0.0f;
        int loops = 1, completedLoops = 0, id = 0, sequence = -1;
        std::int64_t stamp = 0;
        std::uint32_t generation = 1;
        Kind kind = Kind::Float;
        Ease ease = Ease::OutQuad;
        LoopType loopType = LoopType::Restart;
        std::uint8_t axes = ALL_AXES;
        // Bumped by the OnComplete / OnUpdate setters, so a running callback that was
        // replaced meanwhile is not put back.
        std::uint32_t completeSets = 0, updateSets = 0;
        bool alive = false, busy = false, releasePending = false, linked = false;
        bool unscaled = false, relative = false, paused = false, started = false, delayDone = false;
    };
    struct SequenceItem {
        TweenCallback callback;
        int next = -1;
        int tween = -1;  // -1: a callback
        float start = 0.0f, span = 0.0f;
        bool done = false;
    };
    struct SequenceSlot {
        TweenCallback onComplete;
        Ref<Object> link;
        const void* target = nullptr;
        int firstItem = -1, lastItem = -1;
        float duration = 0.0f, lastStart = 0.0f, delay = 0.0f, delayElapsed = 0.0f, elapsed = 0.0f;
        int loops = 1, completedLoops = 0, id = 0;
        std::int64_t stamp = 0;
        std::uint32_t generation = 1;
        bool alive = false, busy = false, releasePending = false, linked = false;
        bool unscaled = false, paused = false, started = false, delayDone = false;
        bool completing = false;  // inside Kill(true): its callbacks may ask for it again
    };
    // Run order: tweens and sequences as made; stale entries are dropped after each step.
    struct Entry {
        std::uint32_t index;
        std::uint32_t generation;
        bool sequence;
    };
    enum class Placement : std::uint8_t { Append, Join, Insert };

    void EnsurePools();
    std::int64_t Now() const { return _clock ? _clock->frameCount : _advanceCount; }
    void PushEntry(Entry e);
    void CompactOrder();
    bool EntryLive(const Entry& e) const;

    TweenSlot* TweenAt(std::uint32_t index, std::uint32_t generation);
    const TweenSlot* TweenAt(std::uint32_t index, std::uint32_t generation) const;
    SequenceSlot* SequenceAt(std::uint32_t index, std::uint32_t generation);
    const SequenceSlot* SequenceAt(std::uint32_t index, std::uint32_t generation) const;

    Tween NewTween(Kind kind, float duration);
    Tween NewTransformTween(Kind kind, Transform& t, float duration);
    Tween NewVectorTween(Kind kind, Transform& t, const Vector3& end, std::uint8_t axes, float duration);
    static bool LinkAlive(const TweenSlot& s) { return !s.linked || s.link.Get() != nullptr; }
    static bool LinkAlive(const SequenceSlot& q) { return !q.linked || q.link.Get() != nullptr; }

    void Capture(TweenSlot& s);
    // Runs a tween's callback from a local copy: the callback may replace or clear itself,
    // which would otherwise destroy the callable while it runs.
    static void RunCallback(TweenSlot& s, TweenCallback TweenSlot::*callback, std::uint32_t TweenSlot::*sets);
    static void RunOnUpdate(TweenSlot& s) { RunCallback(s, &TweenSlot::onUpdate, &TweenSlot::updateSets); }
    static void RunOnComplete(TweenSlot& s) { RunCallback(s, &TweenSlot::onComplete, &TweenSlot::completeSets); }
    Vector4 ReadVector(const TweenSlot& s) const;
    void Apply(TweenSlot& s, float eased);
    void ApplyAt(TweenSlot& s, int loopIndex, float t);
    void ApplyFinal(TweenSlot& s);
    void StepTween(std::uint32_t index, float dt);
    void RunTween(TweenSlot& s, float dt);
    void KillTween(std::uint32_t index, bool complete);
    void MarkTweenDead(TweenSlot& s);
    void FinishTweenRelease(std::uint32_t index);

    void AddToSequence(const TweenSequence& seq, const Tween& tween, Placement placement, float at);
    void AddCallback(const TweenSequence& seq, TweenCallback callback, bool append, float at);
    int AllocItem();
    void LinkItem(SequenceSlot& q, int item);
    void ResetItems(SequenceSlot& q);
    void StepSequence(std::uint32_t index, float dt);
    void RunSequence(std::uint32_t index, float dt);
    // Runs the items of one loop up to time t (loopEnd: all of them to their ends); false
    // when the sequence died on the way.
    bool RunSequenceTo(std::uint32_t index, float t, bool loopEnd);
    void KillSequence(std::uint32_t index, bool complete);
    void MarkSequenceDead(SequenceSlot& q);
    void FinishSequenceRelease(std::uint32_t index);
    bool ChildLinksAlive(const SequenceSlot& q) const;

    template <typename Match>
    int KillMatching(Match match, bool complete);

    std::vector<TweenSlot> _tweens;
    std::vector<SequenceSlot> _sequences;
    std::vector<SequenceItem> _items;
    std::vector<int> _freeTweens, _freeSequences, _freeItems;
    std::vector<Entry> _order;
    std::vector<Entry> _killScratch;
    std::size_t _cursor = 0, _walkEnd = 0;  // the walk of _order inside Advance
    const Time* _clock = nullptr;
    std::int64_t _advanceCount = 0;
    std::uint32_t _generationFloor = 1;  // first generation of slots made by a later SetCapacity
    int _liveTweens = 0, _liveSequences = 0;
    int _callbackDepth = 0;  // > 0 while any user code runs from inside the engine
    Ease _defaultEase = Ease::OutQuad;
    bool _walking = false;
    bool _loggedTweenFull = false, _loggedSequenceFull = false, _loggedItemsFull = false;
};
