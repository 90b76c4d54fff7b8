/*
 * Turns block creation into collectible placement. Update only raises _shouldGenerate once the
 * timer passes the current period; OnBlockCreated spends that flag, or a pending call for help, by
 * placing one pool entry level with the new block. A placement restarts the timer, then draws the
 * side, then the value, and only then advances the progression. The pool is a ring, handed out at
 * _frontIndex and retired at _rearIndex. Game state events open and close generation and reset the
 * progression, and a selected skin is applied to the whole pool and again at each placement.
 */
#include "track/CollectibleGenerator.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "flow/GameState.h"
#include "flow/LevelProgress.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TextMesh.h"
#include "player/PlayerLiveCalculator.h"
#include "player/ScoreComponent.h"
#include "progression/AbstractChallengeProgress.h"
#include "track/CollectibleBaseAnimator.h"
#include "track/Destroyer.h"

namespace {
constexpr float VALUE_SPREAD = 0.2f;  // of m, either way
// Limits m before the spread is applied, so a target of 100 caps m at 30 while the drawn value can
// still reach 36.
constexpr float VALUE_CAP = 0.3f;     // of the level's target
constexpr int MAX_SAME_SIDE = 2;
}  // namespace

void CollectibleGenerator::Awake() {
    GameObject* mainCamera = scene().FindWithTag("MainCamera");
    _cameraHolder = mainCamera ? mainCamera->transform().parent() : nullptr;
    if (!_cameraHolder) Log::Error("CollectibleGenerator: the main camera has no holder; collectibles are never retired");

    _gameState = gameObject().GetComponent<GameState>();
    if (GameState* state = _gameState.Get()) {
        Listen(state->OnGameOverEvent, &CollectibleGenerator::ResetCollectibleProgression);
        Listen(state->OnGameIdleEvent, &CollectibleGenerator::DisableCollectibleGenerator);
        Listen(state->OnGameStartedEvent, &CollectibleGenerator::EnableCollectibleGenerator);
    } else {
        Log::Error("CollectibleGenerator: no GameState beside it; the timer never runs");
    }
    if (LevelProgress* progress = _levelProgress.Get()) {
        Listen(progress->onNextLevel, &CollectibleGenerator::ResetCollectibleProgression);
    }
    Listen(AbstractChallengeProgress::OnSelectSkin, &CollectibleGenerator::OnSelectSkin);
    if (GameObject* head = player.Get()) {
        if (PlayerLiveCalculator* live = head->GetComponent<PlayerLiveCalculator>()) {
            Listen(live->PlayerNearToLoseLiveCountEvent, &CollectibleGenerator::OnPlayerNearToLoseLiveCount);
        }
    }

    if (!collectibleTemplate || maxCollectibleCount < 1) {
        Log::Error("CollectibleGenerator: no collectible template or an empty pool; no collectibles are placed");
    } else {
        _collectibles.reserve(static_cast<std::size_t>(maxCollectibleCount));
        for (int i = 0; i < maxCollectibleCount; ++i) {
            GameObject& c = scene().Instantiate(collectibleTemplate);
            c.name = "collectible_" + std::to_string(i);
            c.SetActive(false);
            // The entry may not have woken yet: the animator pulses once it is active.
            Transform& t = c.transform();
            if (t.childCount() > 1) {
                if (auto* base = t.GetChild(1)->gameObject().GetComponent<CollectibleBaseAnimator>()) base->StartAnim();
            }
            _collectibles.emplace_back(&c);
        }
    }
    _frontIndex = 0;
    _rearIndex = 0;
}

// Draws a new period from the tuning just applied; time already run is kept.
void CollectibleGenerator::OnParseFinish() { ReinitCurrentPeriod(); }

void CollectibleGenerator::ReinitCurrentPeriod() {
    // A period of 4 with deltas of -1 and 1 gives 3 to 5 seconds.
    _currentPeriodInSeconds = _periodInSeconds + scene().random.Range(_minDeltaPeriodInSeconds, _maxDeltaPeriodInSeconds);
}

void CollectibleGenerator::Update() {
    const GameState* state = _gameState.Get();
    if (state && state->IsInGame()) _elapsedTime += scene().time.deltaTime;
    // Worked out anew each frame, so switching generation off also withdraws a placement that was
    // due but had no block yet.
    _shouldGenerate = _elapsedTime >= _currentPeriodInSeconds ? _isGenerationEnabled : false;
}

void CollectibleGenerator::OnBlockCreated(Vector3 position) {
    // Cleared before the early returns, so the flag speaks for this block alone.
    _isCollectibleGeneratedOnCurrentBlock = false;
    // Help mode places even while generation is off.
    if (!_shouldGenerate && !_shouldHelpPlayerWithCollectibles) return;
    if (_collectibles.empty()) return;
    ResetTimer();
    PlaceCollectible(position);
    CheckToDestroyCollectible();
    // Cleared only after the placement, because IsOnLeftSide reads it to keep a helping
    // collectible from being swapped.
    _shouldHelpPlayerWithCollectibles = false;
    _isCollectibleGeneratedOnCurrentBlock = true;
}

void CollectibleGenerator::PlaceCollectible(const Vector3& blockPosition) {
    // An entry still in view is taken all the same: the pool is sized for the view.
    GameObject* c = _collectibles[static_cast<std::size_t>(_frontIndex)].Get();
    // Moves on even when the entry is gone, so a dead slot costs one placement and does not block
    // the ring.
    _frontIndex = (_frontIndex + 1) % static_cast<int>(_collectibles.size());
    if (!c) return;
    c->SetActive(true);
    if (Destroyer* destroyer = c->GetComponent<Destroyer>()) destroyer->Reset();

    const bool isLeft = IsOnLeftSide();
    c->transform().SetPosition(Vector3(isLeft ? leftPosition : rightPosition, blockPosition.y, 0.0f));
    const int value = GetLiveCount();
    if (ScoreComponent* score = c->GetComponent<ScoreComponent>()) score->SetScore(value);
    // Comes after GetLiveCount, so the first collectible after a reset is valued with progression
    // number 1, which adds nothing.
    IncrementProgression();
    ChangeCollecibleMaterial(*c);
}

bool CollectibleGenerator::IsOnLeftSide() {
    // A _sideDifficulty of 30 swaps about three placements in ten into the head's own lane. The
    // draw is made even when helping, which keeps the random sequence the same. The same-side
    // limit below can still flip the result, helped or not.
    const bool swap = scene().random.Range(0.0f, 100.0f) < _sideDifficulty && !_shouldHelpPlayerWithCollectibles;
    // Away from the head's lane unless swapped: the left lane is at positive x.
    const GameObject* head = player.Get();
    bool isLeft = head && head->transform().position().x < 0.0f;
    if (swap) isLeft = !isLeft;
    LimitCollectiblesOnSameSide(isLeft);
    _isOnLeftSideLastTime = isLeft;
    return isLeft;
}

// Compares the side as drawn with the last final side; the count runs on through a swap.
void CollectibleGenerator::LimitCollectiblesOnSameSide(bool& isLeft) {
    if (isLeft == _isOnLeftSideLastTime) {
        ++_sameSideCreatedCount;
        // If every draw is left and the last side was right, the counts run 0, 1, 2 and the sides
        // come out left, left, right; the next left draw then differs from the last side and the
        // count starts again at 0.
        if (_sameSideCreatedCount >= MAX_SAME_SIDE) isLeft = !isLeft;
    } else {
        _sameSideCreatedCount = 0;
    }
}

int CollectibleGenerator::GetLiveCount() {
    const float target = static_cast<float>(_targetHpForLevelUp);
    const float cap = VALUE_CAP * target;
    const float k = static_cast<float>(_progressionNumber);
    // A level without a duration would divide by zero; its value is the cap.
    float m = cap;
    if (_levelMinDurationInSeconds > 0.0f) {
        // Expected share of the target for one period. Target 100 over 20 s is 5 per second, so a
        // period of 4 with deltas -1 and 1 gives 20; a progression difference of 2 at number 3
        // makes it 24, under the cap of 30, and the value is drawn from 19.2 to 28.8.
        const float perPeriod = (_periodInSeconds + _minDeltaPeriodInSeconds + _maxDeltaPeriodInSeconds) *
                                (target / _levelMinDurationInSeconds);
        m = std::min(perPeriod + _hpProgressionDifference * (k - 1.0f), cap);
    }
    const float lo = m - VALUE_SPREAD * m;
    const float hi = m + VALUE_SPREAD * m;
    const float raw = ShouldAddNoise() ? GenerateNoiseHp(lo, hi) : scene().random.Range(lo, hi);
    return CorrectPlayerLiveCount(raw);
}

bool CollectibleGenerator::ShouldAddNoise() { return scene().random.Range(0.0f, 100.0f) < _noiseProbability; }

// Picks a value outside the normal range: with lo 8, hi 12 and 50 percent, the offset is 0 to 2,
// giving 6 to 8 below or 12 to 14 above. The low side never goes under 1.
float CollectibleGenerator::GenerateNoiseHp(float lo, float hi) {
    const float v = scene().random.Value();
    const float o = scene().random.Range(0.0f, (hi - lo) * _noiseRangePercent / 100.0f);
    if (v <= _noiseLowerBoundProbability / 100.0f) return std::max(1.0f, lo - o);
    return hi + o;
}

int CollectibleGenerator::CorrectPlayerLiveCount(float value) {
    // Must come before the sum below: a NaN would stay in _liveCountError and spoil all later
    // values, and casting it to int is undefined.
    if (!std::isfinite(value)) {
        Log::Error("CollectibleGenerator: a collectible value of %f; placed as 0", static_cast<double>(value));
        return 0;
    }
    const float n = std::floor(value);
    _liveCountError += value - n;
    int count = static_cast<int>(n);
    // Three values of 2.6 give 2, 3, 2, as the fractions reach 0.6, then 1.2 (pays 1, leaves 0.2),
    // then 0.8. One subtraction is enough, since the carry never exceeds 1 and a fraction is below
    // 1.
    if (_liveCountError > 1.0f) {
        _liveCountError -= 1.0f;
        ++count;
    }
    return count;
}

void CollectibleGenerator::IncrementProgression() {
    const GameState* state = _gameState.Get();
    if (state && state->IsInGame()) ++_progressionNumber;
}

void CollectibleGenerator::ResetTimer() {
    _shouldGenerate = false;
    // Must precede ReinitCurrentPeriod: the overshoot is measured against the period that just
    // ran, not the next one.
    ResetElapsedTime();
    ReinitCurrentPeriod();
}

// An overshoot of at most half a period carries over; more than that starts afresh.
void CollectibleGenerator::ResetElapsedTime() {
    const float p = _currentPeriodInSeconds;
    if (p <= 0.0f) {
        _elapsedTime = 0.0f;
        return;
    }
    // The remainder after whole periods. With a period of 4, 9 s leaves 1 s, a quarter, which is
    // kept; 7 s leaves 3 s, three quarters, which is dropped to 0.
    const float r = _elapsedTime - p * std::trunc(_elapsedTime / p);
    _elapsedTime = r / p <= 0.5f ? std::max(0.0f, r) : 0.0f;
}

void CollectibleGenerator::CheckToDestroyCollectible() {
    GameObject* oldest = _collectibles[static_cast<std::size_t>(_rearIndex)].Get();
    if (!oldest || !oldest->activeSelf() || !IsOutsideCameraView(*oldest)) return;
    oldest->SetActive(false);
    // Advances only when an entry is retired, so at most one goes per placement.
    _rearIndex = (_rearIndex + 1) % static_cast<int>(_collectibles.size());
}

bool CollectibleGenerator::IsOutsideCameraView(const GameObject& object) const {
    const Transform* holder = _cameraHolder.Get();
    if (!holder) return false;
    // Only entries below the holder count: at the default 15 and a holder at y 100, an entry is
    // out once its y is under 85.
    return object.transform().position().y - holder->position().y < -maxDistanceFromCamera;
}

void CollectibleGenerator::ResetCollectibleProgression() { _progressionNumber = 1; }

// May come before this component's own Awake (the game state sets Idle at creation):
// touches nothing but the timer.
void CollectibleGenerator::DisableCollectibleGenerator() {
    _elapsedTime = 0.0f;
    _isGenerationEnabled = false;
}

void CollectibleGenerator::EnableCollectibleGenerator() { _isGenerationEnabled = true; }

// Stays set until the next placement, which OnBlockCreated then makes without waiting for the
// timer.
void CollectibleGenerator::OnPlayerNearToLoseLiveCount() { _shouldHelpPlayerWithCollectibles = true; }

void CollectibleGenerator::OnSelectSkin(const ChallengeItem& item) {
    _currentChallengeItem = item;
    _isSkinSelected = true;
    for (const Ref<GameObject>& c : _collectibles) {
        if (GameObject* o = c.Get()) ChangeCollecibleMaterial(*o);
    }
}

void CollectibleGenerator::ChangeCollecibleMaterial(GameObject& collectible) {
    // Until a skin is selected the template's own look stays.
    if (!_isSkinSelected) return;
    const ChallengeItem& item = _currentChallengeItem;
    Transform& t = collectible.transform();
    // Parts are found by child position: 0 the model, 1 the base, 2 the text. Awake relies on the
    // same order to find the pulsing base, so a template must keep it.
    if (t.childCount() > 0) {
        Transform& model = *t.GetChild(0);
        if (MeshRenderer* r = model.gameObject().GetComponent<MeshRenderer>(); r && item.material) r->sharedMaterial = item.material;
        model.SetLocalEulerAngles(item.collectibleRotation);
    }
    if (t.childCount() > 1) {
        if (MeshRenderer* base = t.GetChild(1)->gameObject().GetComponent<MeshRenderer>()) {
            if (!base->sharedMaterial) base->sharedMaterial = std::make_shared<Material>();
            // Written into the shared material, so renderers holding the same one change together.
            base->sharedMaterial->color = item.collectibleBaseColor;
        }
    }
    if (t.childCount() > 2) {
        if (TextMesh* text = t.GetChild(2)->gameObject().GetComponentInChildren<TextMesh>(true)) text->color = item.collectibleTextColor;
    }
}
