/*
 * Runs value animations and timelines from slot pools that are sized up front. A builder takes a
 * free slot, stores the end value and appends an entry to _order; Advance walks those entries in
 * creation order and steps each live one with scaled or unscaled time. Start values are captured
 * at the first step after the delay, not when the tween is built. A tween placed in a sequence is
 * driven by the sequence's own clock from then on. User callbacks can kill, create or complete
 * tweens in the middle of a step, so death is marked at once while the slot is released after the
 * step has unwound.
 */
#include "platform/TweenManager.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/Transform.h"

namespace {

// Sequences need an item per child tween plus a few for callbacks.
constexpr int CALLBACK_ITEMS_PER_SEQUENCE = 4;
// Bound on loop wraps handled in one step, so a huge frame cannot spin for long.
constexpr int MAX_WRAPS_PER_STEP = 1000;

// Counts the steps and callbacks now on the stack and takes its count back on each way out of the
// scope. SetCapacity refuses while the count is above zero, because those frames hold references
// into the pools it would reallocate.
struct DepthGuard {
    explicit DepthGuard(int& depth) : _depth(depth) { ++_depth; }
    ~DepthGuard() { --_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    int& _depth;
};

float NonNegative(float v) { return v > 0.0f ? v : 0.0f; }  // NaN -> 0

// Taking the floor brings negative angles into range too: -90 gives -90 + 360 = 270, and 450 gives
// 90.
float Wrap360(float degrees) { return degrees - 360.0f * std::floor(degrees / 360.0f); }

// Sum of the shorter turns from the angles `from` to `to`, degrees.
float EulerDistance(const Vector3& from, const Vector3& to) {
    float sum = 0.0f;
    for (int c = 0; c < 3; ++c) sum += std::fabs(math::DeltaAngle(from[c], to[c]));
    return sum;
}

// Keeps the slots (and their generations) that fit, so no old handle can match a new tween.
template <typename Slot>
void Resize(std::vector<Slot>& slots, std::size_t size, std::uint32_t& generationFloor) {
    if (size == slots.size()) return;
    // A slot cut off by shrinking leaves its next generation in the floor. If it was at 7, the
    // floor becomes at least 8, so a slot grown later at the same index cannot match a handle that
    // still carries 7.
    for (std::size_t i = size; i < slots.size(); ++i) generationFloor = std::max(generationFloor, slots[i].generation + 1);
    std::vector<Slot> grown(size);
    const std::size_t keep = std::min(size, slots.size());
    for (std::size_t i = 0; i < keep; ++i) grown[i] = std::move(slots[i]);
    for (std::size_t i = keep; i < size; ++i) grown[i].generation = generationFloor;
    slots.swap(grown);
}

}  // namespace

// ---------------------------------------------------------------------------- pools

void TweenManager::SetCapacity(int tweens, int sequences) {
    // Steps keep references to slots and items while user code runs, and a resize would leave them
    // dangling.
    if (_walking || _callbackDepth > 0) {
        Log::Error("tweens: SetCapacity refused inside a tween step or callback");
        return;
    }
    const bool empty = _liveTweens == 0 && _liveSequences == 0;
    std::size_t nt = static_cast<std::size_t>(std::max(tweens, 1));
    std::size_t ns = static_cast<std::size_t>(std::max(sequences, 1));
    // 100 tweens and 10 sequences give 100 + 10 * 4 = 140 items.
    std::size_t ni = nt + ns * CALLBACK_ITEMS_PER_SEQUENCE;
    // With nothing live the pools may shrink to the request; otherwise each size is raised to at
    // least the present one.
    if (!empty) {
        // Live slots keep their indices; growing is always safe, shrinking is not.
        nt = std::max(nt, _tweens.size());
        ns = std::max(ns, _sequences.size());
        ni = std::max(ni, _items.size());
    }
    Resize(_tweens, nt, _generationFloor);
    Resize(_sequences, ns, _generationFloor);
    // Items refer to each other by index, so moving them to a larger vector leaves the chains
    // intact.
    if (ni != _items.size()) {
        std::vector<SequenceItem> grown(ni);
        for (std::size_t i = 0; i < std::min(ni, _items.size()); ++i) grown[i] = std::move(_items[i]);
        _items.swap(grown);
    }

    // Items carry no flag of their own for being in use. One is taken exactly when a sequence's
    // chain reaches it, and a released sequence has an empty chain.
    std::vector<bool> itemUsed(_items.size(), false);
    for (const SequenceSlot& q : _sequences) {
        for (int i = q.firstItem; i >= 0; i = _items[static_cast<std::size_t>(i)].next) itemUsed[static_cast<std::size_t>(i)] = true;
    }
    _freeTweens.clear();
    _freeTweens.reserve(nt);
    // Filled from the highest index down, so that pop_back hands out the lowest index first.
    for (std::size_t i = nt; i-- > 0;) {
        // A slot waiting for release is left out because its release pushes it here itself;
        // listing it twice would give one slot to two tweens.
        if (!_tweens[i].alive && !_tweens[i].releasePending) _freeTweens.push_back(static_cast<int>(i));
    }
    _freeSequences.clear();
    _freeSequences.reserve(ns);
    for (std::size_t i = ns; i-- > 0;) {
        if (!_sequences[i].alive && !_sequences[i].releasePending) _freeSequences.push_back(static_cast<int>(i));
    }
    _freeItems.clear();
    _freeItems.reserve(ni);
    for (std::size_t i = ni; i-- > 0;) {
        if (!itemUsed[i]) _freeItems.push_back(static_cast<int>(i));
    }
    // Stale entries may pile up between compactions; twice the live maximum never fills.
    _order.reserve(2 * (nt + ns) + 16);
    _killScratch.reserve(nt + ns + 16);
    // A pool that fills up again after a resize is worth a new log line.
    _loggedTweenFull = _loggedSequenceFull = _loggedItemsFull = false;
}

void TweenManager::EnsurePools() {
    // Lets the first builder call work without any setup; a SetCapacity made earlier keeps its
    // sizes.
    if (_tweens.empty()) SetCapacity(DEFAULT_TWEEN_CAPACITY, DEFAULT_SEQUENCE_CAPACITY);
}

bool TweenManager::EntryLive(const Entry& e) const {
    if (e.sequence) return SequenceAt(e.index, e.generation) != nullptr;
    const TweenSlot* s = TweenAt(e.index, e.generation);
    // A tween inside a sequence counts as stale here, since its sequence steps it. This also keeps
    // it out of the kill searches and lets compaction drop its entry.
    return s && s->sequence < 0;
}

void TweenManager::PushEntry(Entry e) {
    // Stale entries are squeezed out before the vector is allowed to grow, so starting tweens in
    // play normally allocates nothing.
    if (_order.size() == _order.capacity()) CompactOrder();
    _order.push_back(e);
}

// May run in the middle of a walk, when a callback creates a tween. The cursor and the walk's end
// then move back by the number of entries dropped before them. With A, B, C, D, cursor 2 and end
// 4, dropping A gives cursor 1 and end 3, and C is still next.
void TweenManager::CompactOrder() {
    std::size_t w = 0, cursor = _cursor, walkEnd = _walkEnd;
    for (std::size_t r = 0; r < _order.size(); ++r) {
        if (EntryLive(_order[r])) {
            _order[w++] = _order[r];
        } else {
            if (r < _cursor) --cursor;
            if (r < _walkEnd) --walkEnd;
        }
    }
    _order.resize(w);
    _cursor = cursor;
    _walkEnd = walkEnd;
}

TweenManager::TweenSlot* TweenManager::TweenAt(std::uint32_t index, std::uint32_t generation) {
    if (index >= _tweens.size()) return nullptr;
    TweenSlot& s = _tweens[index];
    // The generation goes up at each death, so a handle to an earlier user of the slot fails here
    // even when the slot is live again.
    return (s.alive && s.generation == generation) ? &s : nullptr;
}
const TweenManager::TweenSlot* TweenManager::TweenAt(std::uint32_t index, std::uint32_t generation) const {
    return const_cast<TweenManager*>(this)->TweenAt(index, generation);
}
TweenManager::SequenceSlot* TweenManager::SequenceAt(std::uint32_t index, std::uint32_t generation) {
    if (index >= _sequences.size()) return nullptr;
    SequenceSlot& q = _sequences[index];
    return (q.alive && q.generation == generation) ? &q : nullptr;
}
const TweenManager::SequenceSlot* TweenManager::SequenceAt(std::uint32_t index, std::uint32_t generation) const {
    return const_cast<TweenManager*>(this)->SequenceAt(index, generation);
}

// ---------------------------------------------------------------------------- builders

Tween TweenManager::NewTween(Kind kind, float duration) {
    EnsurePools();
    // A full pool costs the caller its animation but nothing else: an empty handle comes back, and
    // the log speaks once until the next resize.
    if (_freeTweens.empty()) {
        if (!_loggedTweenFull) {
            Log::Error("tweens: all %d tweens in use; new tweens are dropped (raise SetCapacity)",
                       static_cast<int>(_tweens.size()));
            _loggedTweenFull = true;
        }
        return {};
    }
    const auto index = static_cast<std::uint32_t>(_freeTweens.back());
    _freeTweens.pop_back();
    TweenSlot& s = _tweens[index];
    // Callables and the link were cleared on release; only plain fields need resetting.
    s.transform = nullptr;
    s.target = nullptr;
    s.from = s.to = s.by = Vector4(0.0f);
    s.qFrom = s.qTo = s.qBy = Quaternion(1, 0, 0, 0);
    // A negative or NaN duration becomes 0, which RunTween treats as finishing in one step.
    s.duration = NonNegative(duration);
    s.delay = s.delayElapsed = s.elapsed = 0.0f;
    s.loops = 1;
    s.completedLoops = 0;
    s.id = 0;
    s.sequence = -1;
    // Advance steps entries with a stamp older than its own time, so a tween made during a step
    // waits for a later one.
    s.stamp = Now();
    s.kind = kind;
    s.ease = _defaultEase;
    s.loopType = LoopType::Restart;
    s.axes = ALL_AXES;
    s.alive = true;
    s.busy = s.releasePending = s.linked = false;
    s.unscaled = s.relative = s.paused = s.started = s.delayDone = false;
    ++_liveTweens;
    // The entry carries the generation as well, so it goes stale by itself when the tween dies and
    // need not be searched for.
    PushEntry(Entry{index, s.generation, false});
    return Tween(this, index, s.generation);
}

Tween TweenManager::NewTransformTween(Kind kind, Transform& t, float duration) {
    Tween tween = NewTween(kind, duration);
    if (TweenSlot* s = TweenAt(tween._index, tween._generation)) {
        // The link ends the tween when the Transform is destroyed, before the raw pointer set
        // below could be used; target is just the key for KillTweensOf.
        s->link = static_cast<Object*>(&t);
        s->linked = true;
        s->transform = &t;
        s->target = &t;
    }
    return tween;
}

Tween TweenManager::DoFloat(FloatGetter getter, FloatSetter setter, float end, float duration) {
    // Both are needed: the getter supplies the start value when the tween begins, the setter
    // receives each step's value.
    if (!getter || !setter) {
        Log::Error("tweens: DoFloat needs a getter and a setter");
        return {};
    }
    Tween tween = NewTween(Kind::Float, duration);
    if (TweenSlot* s = TweenAt(tween._index, tween._generation)) {
        s->getFloat = std::move(getter);
        s->setFloat = std::move(setter);
        // The argument is stored as given, since it may still turn out to be an offset. Capture
        // makes the real end from it once SetRelative can no longer change.
        s->by.x = end;
    }
    return tween;
}

Tween TweenManager::DoInt(IntGetter getter, IntSetter setter, int end, float duration) {
    if (!getter || !setter) {
        Log::Error("tweens: DoInt needs a getter and a setter");
        return {};
    }
    Tween tween = NewTween(Kind::Int, duration);
    if (TweenSlot* s = TweenAt(tween._index, tween._generation)) {
        s->getInt = std::move(getter);
        s->setInt = std::move(setter);
        // Whole numbers travel as floats, which hold them exactly up to 16777216 either way.
        s->by.x = static_cast<float>(end);
    }
    return tween;
}

Tween TweenManager::DoColor(ColorGetter getter, ColorSetter setter, Color end, float duration) {
    if (!getter || !setter) {
        Log::Error("tweens: DoColor needs a getter and a setter");
        return {};
    }
    Tween tween = NewTween(Kind::Color, duration);
    if (TweenSlot* s = TweenAt(tween._index, tween._generation)) {
        s->getColor = std::move(getter);
        s->setColor = std::move(setter);
        s->by = Vector4(end.r, end.g, end.b, end.a);
    }
    return tween;
}

Tween TweenManager::DoAlpha(ColorGetter getter, ColorSetter setter, float endAlpha, float duration) {
    if (!getter || !setter) {
        Log::Error("tweens: DoAlpha needs a getter and a setter");
        return {};
    }
    Tween tween = NewTween(Kind::Alpha, duration);
    if (TweenSlot* s = TweenAt(tween._index, tween._generation)) {
        s->getColor = std::move(getter);
        s->setColor = std::move(setter);
        s->by.x = endAlpha;
    }
    return tween;
}

Tween TweenManager::NewVectorTween(Kind kind, Transform& t, const Vector3& end, std::uint8_t axes, float duration) {
    Tween tween = NewTransformTween(kind, t, duration);
    if (TweenSlot* s = TweenAt(tween._index, tween._generation)) {
        // The fourth component is unused by the vector kinds and stays 0.
        s->by = Vector4(end, 0.0f);
        s->axes = axes;
    }
    return tween;
}

namespace {
constexpr std::uint8_t AXIS_X = 0b001, AXIS_Y = 0b010, AXIS_Z = 0b100;
}

Tween TweenManager::DoMove(Transform& t, const Vector3& end, float duration) {
    return NewVectorTween(Kind::Position, t, end, ALL_AXES, duration);
}
Tween TweenManager::DoMoveX(Transform& t, float end, float duration) {
    // The zeros are placeholders. The axis mask keeps Y and Z from being written, so the object
    // does not move to 0 on them.
    return NewVectorTween(Kind::Position, t, Vector3(end, 0, 0), AXIS_X, duration);
}
Tween TweenManager::DoMoveY(Transform& t, float end, float duration) {
    return NewVectorTween(Kind::Position, t, Vector3(0, end, 0), AXIS_Y, duration);
}
Tween TweenManager::DoMoveZ(Transform& t, float end, float duration) {
    return NewVectorTween(Kind::Position, t, Vector3(0, 0, end), AXIS_Z, duration);
}
Tween TweenManager::DoLocalMove(Transform& t, const Vector3& end, float duration) {
    return NewVectorTween(Kind::LocalPosition, t, end, ALL_AXES, duration);
}
Tween TweenManager::DoLocalMoveX(Transform& t, float end, float duration) {
    return NewVectorTween(Kind::LocalPosition, t, Vector3(end, 0, 0), AXIS_X, duration);
}
Tween TweenManager::DoLocalMoveY(Transform& t, float end, float duration) {
    return NewVectorTween(Kind::LocalPosition, t, Vector3(0, end, 0), AXIS_Y, duration);
}
Tween TweenManager::DoLocalMoveZ(Transform& t, float end, float duration) {
    return NewVectorTween(Kind::LocalPosition, t, Vector3(0, 0, end), AXIS_Z, duration);
}
Tween TweenManager::DoRotate(Transform& t, const Vector3& endEuler, float duration) {
    return NewVectorTween(Kind::EulerRotation, t, endEuler, ALL_AXES, duration);
}
Tween TweenManager::DoLocalRotate(Transform& t, const Vector3& endEuler, float duration) {
    return NewVectorTween(Kind::LocalEulerRotation, t, endEuler, ALL_AXES, duration);
}
Tween TweenManager::DoScale(Transform& t, const Vector3& end, float duration) {
    return NewVectorTween(Kind::LocalScale, t, end, ALL_AXES, duration);
}

Tween TweenManager::DoRotateQuaternion(Transform& t, const Quaternion& end, float duration) {
    Tween tween = NewTransformTween(Kind::Rotation, t, duration);
    // Made unit length here because Capture may use it directly as the end rotation, and a
    // relative turn multiplies by it.
    if (TweenSlot* s = TweenAt(tween._index, tween._generation)) s->qBy = glm::normalize(end);
    return tween;
}
Tween TweenManager::DoLocalRotateQuaternion(Transform& t, const Quaternion& end, float duration) {
    Tween tween = NewTransformTween(Kind::LocalRotation, t, duration);
    if (TweenSlot* s = TweenAt(tween._index, tween._generation)) s->qBy = glm::normalize(end);
    return tween;
}

// ---------------------------------------------------------------------------- values

Vector4 TweenManager::ReadVector(const TweenSlot& s) const {
    // Scalars travel in x, so the maths in Capture and Apply is the same for one number and for
    // four.
    switch (s.kind) {
        case Kind::Float: return Vector4(s.getFloat(), 0, 0, 0);
        case Kind::Int: return Vector4(static_cast<float>(s.getInt()), 0, 0, 0);
        case Kind::Color: {
            const Color c = s.getColor();
            return Vector4(c.r, c.g, c.b, c.a);
        }
        case Kind::Alpha: return Vector4(s.getColor().a, 0, 0, 0);
        case Kind::Position: return Vector4(s.transform->position(), 0);
        case Kind::LocalPosition: return Vector4(s.transform->localPosition, 0);
        case Kind::LocalScale: return Vector4(s.transform->localScale, 0);
        case Kind::EulerRotation: return Vector4(s.transform->eulerAngles(), 0);
        case Kind::LocalEulerRotation: return Vector4(s.transform->localEulerAngles(), 0);
        // Not reached from Capture, which handles the quaternion kinds itself and returns before
        // it reads a vector.
        case Kind::Rotation:
        case Kind::LocalRotation: break;
    }
    return Vector4(0.0f);
}

void TweenManager::Capture(TweenSlot& s) {
    // Quaternion kinds keep their ends in qFrom and qTo, as mixing four components one by one
    // would not turn at an even rate.
    if (s.kind == Kind::Rotation || s.kind == Kind::LocalRotation) {
        s.qFrom = s.kind == Kind::Rotation ? s.transform->rotation() : s.transform->localRotation;
        // Multiplying on the right applies the offset in the object's own frame; the other order
        // would turn it about the parent's or the world's axes.
        s.qTo = s.relative ? glm::normalize(s.qFrom * s.qBy) : s.qBy;
        return;
    }
    s.from = ReadVector(s);
    if (s.kind == Kind::EulerRotation || s.kind == Kind::LocalEulerRotation) {
        if (!s.relative) {
            // Every rotation has two Euler triples; the read-back one keeps x within
            // +-90, so past that it would send each angle round separately, the long way.
            const Vector3 read(s.from);
            const Vector3 flipped(Wrap360(180.0f - read.x), Wrap360(read.y + 180.0f), Wrap360(read.z + 180.0f));
            const Vector3 end(s.by);
            // Example: the start reads (80, 180, 180) and the end is (120, 0, 0). Read as it is,
            // the turns add up to 40 + 180 + 180 = 400 degrees. The flipped triple is (100, 0, 0),
            // just 20 away, so that one becomes the start.
            if (EulerDistance(flipped, end) < EulerDistance(read, end)) s.from = Vector4(flipped, 0.0f);
        }
        for (int c = 0; c < 3; ++c) {
            // An absolute end is rebuilt as the start plus the shorter turn, so it may lie outside
            // 0 to 360: from 350 to 10 becomes 350 to 370 and passes through 0 rather than going
            // back 340 degrees.
            s.to[c] = s.relative ? s.from[c] + s.by[c] : s.from[c] + math::DeltaAngle(s.from[c], s.by[c]);
        }
        return;
    }
    for (int c = 0; c < 4; ++c) s.to[c] = s.relative ? s.from[c] + s.by[c] : s.by[c];
    for (int c = 0; c < 3; ++c) {
        // Axes outside the mask end where they started, which keeps the placeholder zeros of the
        // single-axis builders out of the end value.
        if (!(s.axes & (1u << c))) s.to[c] = s.from[c];
    }
}

void TweenManager::Apply(TweenSlot& s, float eased) {
    // The ends are written exactly: from + (to - from) * 1 need not equal to in floats.
    const auto at = [&](int c) {
        // Exact comparison is intended, as these branches serve just the two ends. Anything else,
        // including an eased value beyond 0 to 1, takes the formula and may overshoot.
        if (eased == 1.0f) return s.to[c];
        if (eased == 0.0f) return s.from[c];
        return s.from[c] + (s.to[c] - s.from[c]) * eased;
    };
    const auto vector = [&](const Vector3& current) {
        Vector3 v = current;
        for (int c = 0; c < 3; ++c) {
            // Unmasked axes keep their present value instead of the captured one, so separate X
            // and Y tweens on the same object can run side by side without undoing each other.
            if (s.axes & (1u << c)) v[c] = at(c);
        }
        return v;
    };
    switch (s.kind) {
        case Kind::Float: s.setFloat(at(0)); break;
        // Rounds to the nearest whole number, halves away from zero: 2.5 gives 3. Truncating would
        // hold a rising count one short until the very end.
        case Kind::Int: s.setInt(static_cast<int>(std::lround(at(0)))); break;
        case Kind::Color: s.setColor(Color{at(0), at(1), at(2), at(3)}); break;
        case Kind::Alpha: {
            // The colour is read again at each step and just its alpha replaced, so code that
            // changes the other channels meanwhile is not overwritten.
            Color c = s.getColor();
            c.a = at(0);
            s.setColor(c);
            break;
        }
        case Kind::Position:
            // Reading the world position walks the parent chain, so it is skipped when all three
            // axes are about to be replaced.
            s.transform->SetPosition(vector(s.axes == ALL_AXES ? Vector3(0.0f) : s.transform->position()));
            break;
        case Kind::LocalPosition: s.transform->localPosition = vector(s.transform->localPosition); break;
        case Kind::LocalScale: s.transform->localScale = vector(s.transform->localScale); break;
        case Kind::Rotation:
        case Kind::LocalRotation: {
            // The ends are used as captured; between them slerp turns at an even rate, and
            // normalizing removes its rounding error.
            const Quaternion q = eased == 1.0f   ? s.qTo
                                 : eased == 0.0f ? s.qFrom
                                                 : glm::normalize(glm::slerp(s.qFrom, s.qTo, eased));
            if (s.kind == Kind::Rotation) {
                s.transform->SetRotation(q);
            } else {
                s.transform->localRotation = q;
            }
            break;
        }
        case Kind::EulerRotation: s.transform->SetRotation(math::Euler(Vector3(at(0), at(1), at(2)))); break;
        case Kind::LocalEulerRotation: s.transform->localRotation = math::Euler(Vector3(at(0), at(1), at(2))); break;
    }
}

void TweenManager::ApplyAt(TweenSlot& s, int loopIndex, float t) {
    // Time is mirrored before the ease is applied, so the way back retraces the way out: in loop
    // 1, t = 0.25 evaluates the curve at 0.75.
    if (s.loopType == LoopType::Yoyo && (loopIndex & 1)) t = 1.0f - t;
    Apply(s, Easing::Evaluate(s.ease, t));
}

void TweenManager::ApplyFinal(TweenSlot& s) {
    // The last loop's parity decides where a Yoyo rests: with 2 loops the last index is 1, which
    // is odd, so it ends on the start value; with 3 it ends on the end value. An endless tween
    // takes the loop it is in.
    const int lastLoop = s.loops < 0 ? s.completedLoops : s.loops - 1;
    ApplyAt(s, lastLoop, 1.0f);
}

// ---------------------------------------------------------------------------- tweens

void TweenManager::RunCallback(TweenSlot& s, TweenCallback TweenSlot::*callback, std::uint32_t TweenSlot::*sets) {
    if (!(s.*callback)) return;
    // The slot itself outlives the call: it is busy, so a kill only defers its release.
    TweenCallback running = std::move(s.*callback);
    // Moving the callable out lets the callback replace or clear itself without destroying the
    // code that is running. If the count has not changed it did neither, and the callable is put
    // back for the next call.
    const std::uint32_t before = s.*sets;
    running();
    if (s.*sets == before) s.*callback = std::move(running);
}

void TweenManager::StepTween(std::uint32_t index, float dt) {
    TweenSlot& s = _tweens[index];
    // A dead target ends the tween even while it is paused or its time stands still.
    if (!LinkAlive(s)) {
        // A plain kill touches neither the setter nor the callbacks, which may depend on the
        // destroyed object.
        KillTween(index, false);
        return;
    }
    // Zero time leaves everything as it is, the delay included, and OnUpdate does not run.
    if (s.paused || !(dt > 0.0f)) return;
    DepthGuard depth(_callbackDepth);
    // While busy the slot is not reused, so user code may kill it under our feet.
    s.busy = true;
    RunTween(s, dt);
    s.busy = false;
    // A tween that finished or was killed during the step was just marked dead; its callables can
    // be destroyed now that none of them is running.
    if (s.releasePending) FinishTweenRelease(index);
}

void TweenManager::RunTween(TweenSlot& s, float dt) {
    if (!s.delayDone) {
        s.delayElapsed += dt;
        if (s.delayElapsed < s.delay) return;
        // Time beyond the delay goes to the tween: with a delay of 0.1 and steps of 0.06, the
        // second step reaches 0.12 and plays 0.02.
        dt = s.delayElapsed - s.delay;
        s.delayDone = true;
    }
    if (!s.started) {
        // Set before Capture, because a getter may complete this tween and KillTween would
        // otherwise capture a second time.
        s.started = true;
        Capture(s);
        // Capture can run a user getter, and that may have killed the tween.
        if (!s.alive) return;
    }
    bool finished = false;
    if (s.duration <= 0.0f) {
        // With no length there is nothing to divide by: an endless tween sets its end value and
        // counts one loop per step, while a finite one is finished right away.
        if (s.loops < 0) {
            ApplyAt(s, s.completedLoops, 1.0f);
            if (s.completedLoops < INT32_MAX) ++s.completedLoops;
        } else {
            s.completedLoops = s.loops;
            finished = true;
        }
    } else {
        s.elapsed += dt;
        if (s.elapsed >= s.duration) {
            // One long step can cover several loops. With a duration of 0.5, 4 loops and 1.2
            // seconds elapsed, 2 wraps are counted and 0.2 remains.
            const float wraps = std::floor(s.elapsed / s.duration);
            // The number of loops that may still end without ending the tween. For 4 loops with
            // none done it is 3, so a fourth wrap finishes it.
            const int remaining = s.loops < 0 ? INT32_MAX : s.loops - 1 - s.completedLoops;
            if (wraps > static_cast<float>(remaining)) {
                s.completedLoops = s.loops;
                finished = true;
            } else {
                const int add = static_cast<int>(std::min(wraps, static_cast<float>(INT32_MAX - s.completedLoops)));
                s.completedLoops += add;
                // Keeps the part of the step that belongs to the new loop, so timing does not
                // drift with the frame rate.
                s.elapsed = std::fmod(s.elapsed, s.duration);
            }
        }
    }
    if (finished) {
        ApplyFinal(s);
    } else if (s.duration > 0.0f) {
        ApplyAt(s, s.completedLoops, s.elapsed / s.duration);
    }
    // The setter is user code and may have killed the tween; the same goes for OnUpdate below.
    if (!s.alive) return;
    RunOnUpdate(s);
    if (!s.alive) return;
    if (finished) {
        // Dead before OnComplete runs, so the callback sees an inactive handle and killing it
        // again does nothing. The slot cannot be reused yet, since it is still busy.
        MarkTweenDead(s);
        RunOnComplete(s);
    }
}

void TweenManager::KillTween(std::uint32_t index, bool complete) {
    TweenSlot& s = _tweens[index];
    if (!s.alive) return;
    // Releasing a child alone would leave the sequence's item pointing at a slot that another
    // tween could take.
    if (s.sequence >= 0) {
        Log::Error("tweens: a tween inside a sequence is killed with its sequence");
        return;
    }
    // With the target gone there is nothing to write the end value to, so the request falls back
    // to a plain kill.
    if (complete && LinkAlive(s)) {
        DepthGuard depth(_callbackDepth);
        // When the kill comes from the tween's own callback, an outer step is still using the
        // slot. Restoring the flag leaves the release to that step.
        const bool wasBusy = s.busy;
        s.busy = true;
        // A tween killed while waiting or delayed has no start and end values yet, and ApplyFinal
        // needs them.
        if (!s.started) {
            s.started = s.delayDone = true;
            Capture(s);
        }
        if (s.alive) ApplyFinal(s);
        // The getter or the setter may have killed the tween meanwhile; marking it twice would
        // lower the live count twice.
        if (s.alive) {
            MarkTweenDead(s);
            RunOnComplete(s);
        }
        s.busy = wasBusy;
    } else {
        MarkTweenDead(s);
    }
    if (!s.busy && s.releasePending) FinishTweenRelease(index);
}

// First half of a death. The new generation cuts off handles and _order entries at once, while the
// callables stay in place because one of them may be running. Must be called once per life, on a
// live slot.
void TweenManager::MarkTweenDead(TweenSlot& s) {
    s.alive = false;
    ++s.generation;
    s.releasePending = true;
    --_liveTweens;
}

// Second half of a death, for a slot that is no longer in use by a step. Resetting the callables
// frees what they captured, and NewTween counts on finding them empty. The index goes back to the
// free list last.
void TweenManager::FinishTweenRelease(std::uint32_t index) {
    TweenSlot& s = _tweens[index];
    s.getFloat.Reset();
    s.setFloat.Reset();
    s.getInt.Reset();
    s.setInt.Reset();
    s.getColor.Reset();
    s.setColor.Reset();
    s.onComplete.Reset();
    s.onUpdate.Reset();
    s.link = static_cast<Object*>(nullptr);
    s.transform = nullptr;
    s.target = nullptr;
    s.sequence = -1;
    s.busy = false;
    s.releasePending = false;
    _freeTweens.push_back(static_cast<int>(index));
}

// ---------------------------------------------------------------------------- sequences

TweenSequence TweenManager::CreateSequence() {
    EnsurePools();
    if (_freeSequences.empty()) {
        if (!_loggedSequenceFull) {
            Log::Error("tweens: all %d sequences in use; new sequences are dropped (raise SetCapacity)",
                       static_cast<int>(_sequences.size()));
            _loggedSequenceFull = true;
        }
        return {};
    }
    const auto index = static_cast<std::uint32_t>(_freeSequences.back());
    _freeSequences.pop_back();
    SequenceSlot& q = _sequences[index];
    q.target = nullptr;
    // Starts with an empty chain; AddToSequence and AddCallback grow it and stretch the duration
    // as they go.
    q.firstItem = q.lastItem = -1;
    q.duration = q.lastStart = q.delay = q.delayElapsed = q.elapsed = 0.0f;
    q.loops = 1;
    q.completedLoops = 0;
    q.id = 0;
    q.stamp = Now();
    q.alive = true;
    q.busy = q.releasePending = q.linked = false;
    q.unscaled = q.paused = q.started = q.delayDone = q.completing = false;
    ++_liveSequences;
    // The flag tells the walk which pool the index belongs to, as tweens and sequences share one
    // order.
    PushEntry(Entry{index, q.generation, true});
    return TweenSequence(this, index, q.generation);
}

int TweenManager::AllocItem() {
    // Returns -1 when no item is left, and the callers must handle it: a tween is then killed, a
    // callback is dropped.
    if (_freeItems.empty()) {
        if (!_loggedItemsFull) {
            Log::Error("tweens: all %d sequence items in use; item dropped (raise SetCapacity)",
                       static_cast<int>(_items.size()));
            _loggedItemsFull = true;
        }
        return -1;
    }
    const int i = _freeItems.back();
    _freeItems.pop_back();
    return i;
}

// Appends at the tail, so the chain holds items in the order they were added, not by start time.
// Items due in the same step run in that order.
void TweenManager::LinkItem(SequenceSlot& q, int item) {
    _items[static_cast<std::size_t>(item)].next = -1;
    if (q.lastItem >= 0) {
        _items[static_cast<std::size_t>(q.lastItem)].next = item;
    } else {
        q.firstItem = item;
    }
    q.lastItem = item;
}

void TweenManager::AddToSequence(const TweenSequence& seq, const Tween& tween, Placement placement, float at) {
    // A handle from another scene's manager counts as dead here, since its index would name an
    // unrelated slot.
    SequenceSlot* q = seq._manager == this ? SequenceAt(seq._index, seq._generation) : nullptr;
    TweenSlot* t = tween._manager == this ? TweenAt(tween._index, tween._generation) : nullptr;
    if (!t) return;
    if (!q) {
        // A tween meant for a sequence that could not be made must not play on its own.
        if (t->sequence < 0) KillTween(tween._index, false);
        return;
    }
    // The layout is fixed once playing begins: a later item would stretch the duration under a
    // running clock.
    if (q->started) {
        Log::Error("tweens: the sequence is already playing; tween not added");
        return;
    }
    // A tween that has begun to move or to use up its delay has its own timing, which the layout
    // below could not take over.
    if (t->sequence >= 0 || t->started || t->delayElapsed > 0.0f) {
        Log::Error("tweens: the tween is already playing or in a sequence; not added");
        return;
    }
    const int item = AllocItem();
    // Killed for the same reason as above: left alone, it would start playing by itself.
    if (item < 0) {
        KillTween(tween._index, false);
        return;
    }
    // The timeline needs a finite span for each child.
    if (t->loops < 0) {
        Log::Error("tweens: infinite loops inside a sequence play once");
        t->loops = 1;
    }
    // Appending goes to the present end, joining to the last tween's place. Append A of 1 second:
    // it starts at 0. Join B of 2 seconds: also 0, and the duration becomes 2. Append C: it starts
    // at 2.
    float place = q->duration;
    if (placement == Placement::Join) place = q->lastStart;
    if (placement == Placement::Insert) place = NonNegative(at);
    // Recorded without the child's delay, so a joined tween lines up with the slot in the timeline
    // and not with the moment its neighbour begins to move.
    if (placement != Placement::Join) q->lastStart = place;

    SequenceItem& it = _items[static_cast<std::size_t>(item)];
    it.tween = static_cast<int>(tween._index);
    // The delay becomes part of the start time, which is why RunSequenceTo marks the child's own
    // delay as done.
    it.start = place + t->delay;
    // Covers all plays: 0.5 seconds with 3 loops takes 1.5.
    it.span = t->duration * static_cast<float>(t->loops);
    it.done = false;
    LinkItem(*q, item);
    q->duration = std::max(q->duration, it.start + it.span);
    // From here on Advance passes over the tween's own entry and KillTween refuses it.
    t->sequence = static_cast<int>(seq._index);
}

void TweenManager::AddCallback(const TweenSequence& seq, TweenCallback callback, bool append, float at) {
    SequenceSlot* q = seq._manager == this ? SequenceAt(seq._index, seq._generation) : nullptr;
    if (!q) return;
    if (q->started) {
        Log::Error("tweens: the sequence is already playing; callback not added");
        return;
    }
    const int item = AllocItem();
    if (item < 0) return;
    SequenceItem& it = _items[static_cast<std::size_t>(item)];
    it.callback = std::move(callback);
    it.tween = -1;
    // lastStart is left alone, so a tween joined after a callback still lines up with the last
    // tween placed.
    it.start = append ? q->duration : NonNegative(at);
    it.span = 0.0f;
    it.done = false;
    LinkItem(*q, item);
    q->duration = std::max(q->duration, it.start);
}

// One destroyed target ends the whole sequence, even if that child has already played, because a
// later loop would write to it again.
bool TweenManager::ChildLinksAlive(const SequenceSlot& q) const {
    for (int i = q.firstItem; i >= 0; i = _items[static_cast<std::size_t>(i)].next) {
        const SequenceItem& it = _items[static_cast<std::size_t>(i)];
        if (it.tween >= 0 && !LinkAlive(_tweens[static_cast<std::size_t>(it.tween)])) return false;
    }
    return true;
}

void TweenManager::ResetItems(SequenceSlot& q) {
    for (int i = q.firstItem; i >= 0; i = _items[static_cast<std::size_t>(i)].next) {
        // Just the done marks are cleared. The children stay started, so each loop replays the
        // values captured in the first one.
        _items[static_cast<std::size_t>(i)].done = false;
    }
}

void TweenManager::StepSequence(std::uint32_t index, float dt) {
    SequenceSlot& q = _sequences[index];
    if (!LinkAlive(q) || !ChildLinksAlive(q)) {
        // Nothing is completed: the remaining items neither run nor jump to their ends.
        KillSequence(index, false);
        return;
    }
    if (q.paused || !(dt > 0.0f)) return;
    DepthGuard depth(_callbackDepth);
    q.busy = true;
    RunSequence(index, dt);
    q.busy = false;
    if (q.releasePending) FinishSequenceRelease(index);
}

void TweenManager::RunSequence(std::uint32_t index, float dt) {
    SequenceSlot& q = _sequences[index];
    if (!q.delayDone) {
        q.delayElapsed += dt;
        if (q.delayElapsed < q.delay) return;
        // As with a single tween, time beyond the delay is passed on to the timeline.
        dt = q.delayElapsed - q.delay;
        q.delayDone = true;
    }
    // Set after the delay has run out, so items can still be added while the sequence waits.
    q.started = true;
    bool finished = false;
    if (q.duration <= 0.0f) {
        // An empty or callbacks-only timeline: one pass per step.
        if (!RunSequenceTo(index, 0.0f, true)) return;
        if (q.loops < 0) {
            ResetItems(q);
            if (q.completedLoops < INT32_MAX) ++q.completedLoops;
        } else {
            q.completedLoops = q.loops;
            finished = true;
        }
    } else {
        q.elapsed += dt;
        int wraps = 0;
        // Loops are played out one at a time, so each one's callbacks run and its children reach
        // their ends. With a duration of 1 and 2.3 elapsed, two full passes are made and the third
        // loop is left at 0.3.
        while (q.elapsed >= q.duration) {
            if (!RunSequenceTo(index, q.duration, true)) return;
            // Tested before counting, so the last loop leaves its items at their ends instead of
            // resetting them.
            if (q.loops >= 0 && q.completedLoops + 1 >= q.loops) {
                q.completedLoops = q.loops;
                finished = true;
                break;
            }
            if (q.completedLoops < INT32_MAX) ++q.completedLoops;
            q.elapsed -= q.duration;
            ResetItems(q);
            // At the bound the whole loops still outstanding are dropped, uncounted and without
            // callbacks; what is left is shorter than one loop, so the while ends.
            if (++wraps >= MAX_WRAPS_PER_STEP) q.elapsed = std::fmod(q.elapsed, q.duration);
        }
        // Plays the started part of the current loop. A false result means the sequence died on
        // the way and nothing more may be done with it.
        if (!finished && !RunSequenceTo(index, q.elapsed, false)) return;
    }
    if (finished && q.alive) {
        // Dead before the callback, so OnComplete sees an inactive handle; the slot stays busy
        // until StepSequence releases it.
        MarkSequenceDead(q);
        if (q.onComplete) q.onComplete();
    }
}

// Brings the items up to time t within the current loop; loopEnd finishes all that are not done.
// Returns false if the sequence died during the pass, and callers must then stop. The sequence
// must be busy, which keeps the chain in place if a callback kills it.
bool TweenManager::RunSequenceTo(std::uint32_t index, float t, bool loopEnd) {
    SequenceSlot& q = _sequences[index];
    for (int i = q.firstItem; i >= 0; i = _items[static_cast<std::size_t>(i)].next) {
        if (!q.alive) return false;
        SequenceItem& it = _items[static_cast<std::size_t>(i)];
        if (it.done || (!loopEnd && t < it.start)) continue;
        if (it.tween < 0) {
            // Marked before the call: if the callback completes the sequence, the nested pass must
            // not run it again.
            it.done = true;
            if (it.callback) it.callback();
            continue;
        }
        TweenSlot& child = _tweens[static_cast<std::size_t>(it.tween)];
        // An earlier item in this same pass may have destroyed the target after the check made
        // before the step.
        if (!LinkAlive(child)) {
            KillSequence(index, false);
            return false;
        }
        // Float sums of the layout need not meet the loop end exactly; the end forces it.
        const float local = t - it.start;
        // Without loopEnd a child ends when its own span has passed, which may be well before the
        // timeline does.
        const bool end = loopEnd || local >= it.span;
        child.busy = true;
        if (!child.started) {
            child.started = child.delayDone = true;
            // Captured when the timeline first reaches the child, so a move placed after another
            // move starts from where that one ended.
            Capture(child);
        }
        // Tested again after each piece of user code, since a getter, a setter or OnUpdate may
        // have killed the sequence.
        if (q.alive) {
            if (end) {
                ApplyFinal(child);
            } else if (child.duration > 0.0f) {
                // The child's loop and position follow from the timeline alone: a 0.5 second child
                // at local time 0.7 is in loop 1 at (0.7 - 0.5) / 0.5 = 0.4.
                const float loop = std::floor(local / child.duration);
                child.completedLoops = static_cast<int>(loop);
                ApplyAt(child, child.completedLoops, (local - loop * child.duration) / child.duration);
            }
        }
        if (q.alive) RunOnUpdate(child);
        if (q.alive && end) {
            // Marked before OnComplete, so a completion requested from there does not finish this
            // child twice.
            it.done = true;
            child.completedLoops = child.loops;
            RunOnComplete(child);
        }
        child.busy = false;
    }
    return q.alive;
}

void TweenManager::KillSequence(std::uint32_t index, bool complete) {
    SequenceSlot& q = _sequences[index];
    if (!q.alive) return;
    // A callback of the completion asking for it again would run the items again, and its
    // own callback again, without end. A plain kill still stops the completion.
    if (complete && q.completing) return;
    if (complete && LinkAlive(q) && ChildLinksAlive(q)) {
        DepthGuard depth(_callbackDepth);
        const bool wasBusy = q.busy;
        // Holds back the release while the items run, even if one of them kills the sequence.
        q.busy = true;
        q.completing = true;
        // Finishes the items of the current loop that are not done; further loops are not played.
        const bool ran = RunSequenceTo(index, q.duration, true);
        q.completing = false;
        // False when an item's callback killed the sequence, in which case OnComplete must not
        // run.
        if (ran && q.alive) {
            MarkSequenceDead(q);
            if (q.onComplete) q.onComplete();
        }
        q.busy = wasBusy;
    } else {
        // The children are not touched yet; they die with the release, which may have to wait for
        // a running step.
        MarkSequenceDead(q);
    }
    if (!q.busy && q.releasePending) FinishSequenceRelease(index);
}

void TweenManager::MarkSequenceDead(SequenceSlot& q) {
    q.alive = false;
    ++q.generation;
    q.releasePending = true;
    --_liveSequences;
}

void TweenManager::FinishSequenceRelease(std::uint32_t index) {
    SequenceSlot& q = _sequences[index];
    for (int i = q.firstItem; i >= 0;) {
        SequenceItem& it = _items[static_cast<std::size_t>(i)];
        // Read first, because the link is cleared before the loop moves on.
        const int next = it.next;
        if (it.tween >= 0) {
            const auto child = static_cast<std::uint32_t>(it.tween);
            // Children live as long as their sequence, even after they have played. Marking them
            // dead here cuts off their handles and corrects the live count before the slots are
            // reused.
            if (_tweens[child].alive) MarkTweenDead(_tweens[child]);
            FinishTweenRelease(child);
        }
        it.callback.Reset();
        it.tween = -1;
        it.next = -1;
        it.done = false;
        _freeItems.push_back(i);
        i = next;
    }
    // SetCapacity walks the chains of all sequence slots, so a free slot must not keep pointing at
    // items that others may hold.
    q.firstItem = q.lastItem = -1;
    q.onComplete.Reset();
    q.link = static_cast<Object*>(nullptr);
    q.target = nullptr;
    q.busy = false;
    q.releasePending = false;
    _freeSequences.push_back(static_cast<int>(index));
}

// ---------------------------------------------------------------------------- kills

template <typename Match>
int TweenManager::KillMatching(Match match, bool complete) {
    // Collect first: completions may create tweens, and those must survive this call.
    const std::size_t base = _killScratch.size();
    for (const Entry& e : _order) {
        // Children of a sequence are passed over here: they are reached by matching the sequence's
        // own target or id.
        if (!EntryLive(e)) continue;
        const bool hit = e.sequence ? match(_sequences[e.index].target, _sequences[e.index].id)
                                    : match(_tweens[e.index].target, _tweens[e.index].id);
        if (hit) _killScratch.push_back(e);
    }
    int killed = 0;
    for (std::size_t k = base; k < _killScratch.size(); ++k) {
        // Copied, because a completion callback may start another kill that appends to the scratch
        // list and moves it. That nested call trims back to its own base, so the entries here
        // survive.
        const Entry e = _killScratch[k];
        if (e.sequence) {
            // An earlier kill in this loop may have ended this one through its callback.
            if (!SequenceAt(e.index, e.generation)) continue;
            KillSequence(e.index, complete);
        } else {
            if (!TweenAt(e.index, e.generation)) continue;
            KillTween(e.index, complete);
        }
        ++killed;
    }
    _killScratch.resize(base);
    return killed;
}

int TweenManager::KillTweensOf(const void* target, bool complete) {
    // Null is the target of tweens that were given none, so a null pointer would otherwise kill
    // all of those.
    if (!target) return 0;
    return KillMatching([target](const void* t, int) { return t == target; }, complete);
}

int TweenManager::KillById(int id, bool complete) {
    // 0 is what a tween holds until SetId, so it cannot serve as a key.
    if (id == 0) return 0;
    return KillMatching([id](const void*, int i) { return i == id; }, complete);
}

int TweenManager::KillAll(bool complete) {
    return KillMatching([](const void*, int) { return true; }, complete);
}

bool TweenManager::IsTweening(const void* target) const {
    if (!target) return false;
    // Looks at standalone tweens and at sequences by their own target; a child moving the target
    // inside a sequence is not found.
    for (const Entry& e : _order) {
        if (!EntryLive(e)) continue;
        if ((e.sequence ? _sequences[e.index].target : _tweens[e.index].target) == target) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------- frame

void TweenManager::Advance(float deltaTime, float unscaledDeltaTime) {
    // The cursor and the end of the walk are members, and a nested walk would overwrite them.
    if (_walking) {
        Log::Error("tweens: Advance called from inside a tween callback; ignored");
        return;
    }
    // Negative or NaN frame times count as zero. The walk still takes place, so tweens with
    // destroyed targets are cleared even then.
    const float scaled = NonNegative(deltaTime);
    const float unscaled = NonNegative(unscaledDeltaTime);
    const std::int64_t now = Now();
    _walking = true;
    _cursor = 0;
    _walkEnd = _order.size();
    // Entries made during the walk land past _walkEnd and wait for the next step anyway.
    while (_cursor < _walkEnd) {
        // Copied, and the cursor moved on, before the step: a callback may append to or compact
        // _order, and compaction must count this entry as already passed.
        const Entry e = _order[_cursor++];
        if (e.sequence) {
            const SequenceSlot* q = SequenceAt(e.index, e.generation);
            if (q && q->stamp < now) StepSequence(e.index, q->unscaled ? unscaled : scaled);
        } else {
            const TweenSlot* s = TweenAt(e.index, e.generation);
            // The sequence test comes on top of the generation, since a tween taken into a
            // sequence stays live while its old entry remains until the next compaction.
            if (s && s->sequence < 0 && s->stamp < now) StepTween(e.index, s->unscaled ? unscaled : scaled);
        }
    }
    _walking = false;
    // With both at zero, a compaction outside a walk has no position to correct.
    _cursor = _walkEnd = 0;
    CompactOrder();
    ++_advanceCount;
}
