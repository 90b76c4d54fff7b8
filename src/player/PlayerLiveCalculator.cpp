/*
 * Keeps the number on the head in step with what the snake eats and breaks. Collectibles arrive
 * through the trigger callback, blocks through StringWave's onBlockDestroy; both paths read the
 * count with LiveCount, work out a new one and store and announce it through SetLiveCount.
 * Collectibles also set off a pooled burst and add to the level score, while a block that uses up
 * the count requests game over. Start looks up the head's ScoreComponent before it sets the first
 * count.
 */
#include "player/PlayerLiveCalculator.h"

#include "flow/GameState.h"
#include "flow/ScoreSystem.h"
#include "platform/Collider2D.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "player/ScoreComponent.h"
#include "progression/AbstractChallengeProgress.h"
#include "progression/GuideManager.h"
#include "track/ArmorComponent.h"
#include "track/AutoBreakerComponent.h"
#include "track/CollectibleBusrt.h"
#include "track/StringWave.h"
#include "ui/SecondChanceManager.h"
#include "ui/SoundManager.h"
#include "ui/TextGroupUpdater.h"

namespace {
// The burst ball drops a little below the collectible it replaces.
const Vector3 BURST_BALL_OFFSET{0.0f, -0.5f, 0.0f};
}  // namespace

void PlayerLiveCalculator::Awake() {
    Listen(AbstractChallengeProgress::OnSelectSkin, &PlayerLiveCalculator::OnSelectSkin);
    if (collectibleBurstBallTemplate) _burstBalls.Fill(scene(), collectibleBurstBallTemplate, BURST_POOL_SIZE);
    if (collectibleBurstParticleTemplate) {
        _burstSparks.Fill(scene(), collectibleBurstParticleTemplate, BURST_POOL_SIZE);
        // The sparks size their particle storage on first emission: here, not in play.
        for (int i = 0; i < _burstSparks.size(); ++i) {
            if (ParticleSystem* ps = _burstSparks.at(i)->GetComponentInChildren<ParticleSystem>(true)) {
                ps->Emit(1);
                ps->Clear();
            }
        }
    }
}

void PlayerLiveCalculator::Start() {
    _gameManager = scene().FindWithTag("GameManager");
    StringWave* wave = nullptr;
    if (GameObject* gm = _gameManager.Get()) {
        _gameState = gm->GetComponent<GameState>();
        wave = gm->GetComponent<StringWave>();
        _scoreSystem = gm->GetComponent<ScoreSystem>();
    } else {
        Log::Error("PlayerLiveCalculator: no object tagged GameManager; blocks and the level score are not counted");
    }
    _headScore = gameObject().GetComponent<ScoreComponent>();
    if (!_headScore) Log::Error("PlayerLiveCalculator on '%s': no ScoreComponent; the live count is not kept", gameObject().name.c_str());

    // Needs _headScore from above, or the number would be announced but not stored.
    SetLiveCount(START_LIVE_COUNT);

    if (wave) {
        Listen(wave->onBlockDestroy, &PlayerLiveCalculator::OnPlayerHitBlock);
    } else {
        Log::Error("PlayerLiveCalculator: no StringWave on the game manager; block hits are not charged");
    }
    _textGroupUpdater = gameObject().GetComponent<TextGroupUpdater>();
}

void PlayerLiveCalculator::OnTriggerEnter2D(Collider2D& other) {
    GameObject& o = other.gameObject();
    if (o.CompareTag("Collectible")) {
        OnCollectibleHit(other);
    } else if (o.CompareTag("FinishLine")) {
        // Switched off so that the line reports once, however long the head stays on it.
        other.SetEnabled(false);
        PlayerReachedFinishLineEvent.Invoke();
    }
}

// The count is read before the burst and the events and written after them as m + c, for example 4
// + 3 = 7. A listener called in between must not change it, as its value would be overwritten.
void PlayerLiveCalculator::OnCollectibleHit(Collider2D& collectible) {
    const int m = LiveCount();
    SpawnBurst(collectible.gameObject().transform());
    const int c = GetLiveCountFromCollectible(collectible);
    if (SoundManager* sound = soundManager.Get()) sound->PlayCollectibleHit();
    UpdateGameScore(c);
    // The snake grows whether or not the level still counts.
    SetLiveCount(m + c);
}

void PlayerLiveCalculator::SpawnBurst(const Transform& collectible) {
    const Vector3 position = collectible.position();
    CollectibleBusrt* burst = nullptr;
    // The first child's rotation wins over the collectible's own, so the ball takes over at the
    // angle of that child.
    const Quaternion rotation = collectible.childCount() > 0 ? collectible.GetChild(0)->rotation() : collectible.rotation();
    if (GameObject* ball = _burstBalls.Take(position + BURST_BALL_OFFSET, rotation)) {
        burst = ball->GetComponentInChildren<CollectibleBusrt>();
        // Applied each time a ball is taken, so a newly selected skin shows from the next burst
        // on. Without a material in the item the ball's texture is left as it is.
        if (_challengeItem.material) {
            // Its own copy: the template's material is shared by every ball.
            if (MeshRenderer* r = ball->GetComponentInChildren<MeshRenderer>()) {
                r->material().mainTexture = _challengeItem.material->mainTexture;
            }
        }
    }
    // The eating hint wants every collectible, ball or not.
    if (GuideManager* guide = GuideManager::instance) guide->OnCollectibleHit(burst);

    if (GameObject* sparks = _burstSparks.Take(position, Quaternion(1.0f, 0.0f, 0.0f, 0.0f))) {
        if (ParticleSystem* ps = sparks->GetComponentInChildren<ParticleSystem>()) {
            ps->startColor = _challengeItem.collectibleTextColor;
        }
    }
}

int PlayerLiveCalculator::GetLiveCountFromCollectible(Collider2D& collectible) const {
    if (const ScoreComponent* score = collectible.gameObject().GetComponent<ScoreComponent>()) return score->GetScore();
    Log::Error("PlayerLiveCalculator: collectible '%s' has no ScoreComponent; counted as 0", collectible.gameObject().name.c_str());
    return 0;
}

// Once isLevelUpScoreAlreadyChecked is set, neither the score nor the two events below happen.
// CollectibleCollectedEvent does not depend on a ScoreSystem, but GameScoreChangedEvent does. The
// points are added before the best score is checked, so it is compared with the new total.
void PlayerLiveCalculator::UpdateGameScore(int c) {
    if (isLevelUpScoreAlreadyChecked) return;
    CollectibleCollectedEvent.Invoke(transform().position(), c);
    ScoreSystem* scores = _scoreSystem.Get();
    if (!scores) return;
    scores->_currentLevelScore += c;
    scores->UpdateBestScoreIfReached();
    GameScoreChangedEvent.Invoke(scores->_currentLevelScore);
}

// Armor and auto-breaker are looked up at each hit, so gaining or losing one counts from the next
// block. Either one spares the live count; armor takes its hit even when the auto-breaker is
// present too.
void PlayerLiveCalculator::OnPlayerHitBlock(GameObject& block) {
    ArmorComponent* armor = gameObject().GetComponent<ArmorComponent>();
    if (armor) armor->HitArmor();
    if (armor || gameObject().GetComponent<AutoBreakerComponent>()) return;

    int b = 0;
    if (const ScoreComponent* score = block.GetComponent<ScoreComponent>()) {
        b = score->GetScore();
    } else {
        Log::Error("PlayerLiveCalculator: block '%s' has no ScoreComponent; charged as 0", block.name.c_str());
    }
    SubtractBlockScore(block, b);
}

// With a count of 5, a block of 4 leaves 1 and sends the near-to-lose event, while blocks of 5 and
// 7 both give 0 and request game over.
void PlayerLiveCalculator::SubtractBlockScore(GameObject& /*block*/, int b) {
    const int l = LiveCount();
    int n = l - b;
    if (n <= 0) {
        // A block equal to the count kills too: nobody lives on at 0.
        n = 0;
        GameState* state = _gameState.Get();
        if (state && !state->IsGameOver()) {
            // Tells this death from the one in PlayerController::CheckCameraView, which sets the
            // flag to true. It is written before the request so that it already holds when the
            // game over is handled.
            SecondChanceManager::isPlayerOutsideCameraView = false;
            state->RequestGameOver();
        }
    }
    // Goes out before SetLiveCount, so listeners must use the n they are given: the head's
    // ScoreComponent still holds the old count.
    PlayerLiveUpdatedByBlockEvent.Invoke(n);
    if (n == 1) PlayerNearToLoseLiveCountEvent.Invoke();
    SetLiveCount(n);
}

void PlayerLiveCalculator::OnSelectSkin(const ChallengeItem& item) { _challengeItem = item; }

int PlayerLiveCalculator::LiveCount() const {
    const ScoreComponent* score = _headScore.Get();
    return score ? score->GetScore() : 0;
}

// The single place here that writes the count, so the stored number and the event stay together.
void PlayerLiveCalculator::SetLiveCount(int n) {
    if (ScoreComponent* score = _headScore.Get()) score->SetScore(n);
    onPlayerLiveCountChanged.Invoke(n);
}
