#include "app/Bot.h"

#include <algorithm>
#include <vector>

#include "flow/GameState.h"
#include "flow/LevelProgress.h"
#include "flow/ResetPlayer.h"
#include "platform/Collider2D.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/ads/HouseAdOverlay.h"
#include "platform/ui/UiImage.h"
#include "player/HermitianCurve.h"
#include "player/PlayerController.h"
#include "player/PlayerSpeed.h"
#include "player/ScoreComponent.h"
#include "progression/ChallengeCompletedPopup.h"
#include "progression/GuideManager.h"
#include "track/ArmorComponent.h"
#include "track/AutoBreakerComponent.h"
#include "track/PlayerHitObstacle.h"
#include "ui/RestartPopup.h"
#include "ui/SecondChanceManager.h"
#include "ui/SecondChancePopup.h"

namespace {

// The curve parameters at which a lane change is judged against the block line, in the
// order the judge tries them, and the radius of each test.
constexpr std::array<float, 4> JUDGE_PARAMS{0.3541929f, 0.5005737f, 0.4357821f, 0.5639842f};
constexpr float JUDGE_RADIUS = 0.2f;

// A combo takes over when a tap is queued before this share of a normal change; the
// queued change then starts after this share of the combo period.
constexpr float COMBO_SHARE = 0.6f;
constexpr float QUEUE_LIMIT = 0.99f;
// How far ahead, in frames, the bot looks for the end of the gap it is in.
constexpr int AIM_FRAMES = 30;
// Where a change will start is known only so well: a swing is judged with this much
// room along the track either way. A tap cut into a change under way is not timed by the
// bot at all, and where the next change starts, and on which curve, moves with the time
// scale (a perfect transition's slow motion changes it from frame to frame): such a tap
// is judged also for frame times a good deal shorter and longer than now.
constexpr float GAP_MARGIN = 0.15f;
constexpr std::array<float, 2> FRAME_TIME_SPREAD{0.6f, 1.6f};

// Lane scans: the head's radius and a little, every so many units.
constexpr float SCAN_RADIUS = 0.65f;
constexpr float SCAN_STEP = 1.0f;
constexpr int MAX_SCAN_STEPS = 100;  // far beyond a lane change
// An obstacle closer than this ahead in the head's lane must be left now.
constexpr float OBSTACLE_URGENT = 6.5f;
// How far past the landing the new lane must be clear.
constexpr float LANDING_MARGIN = 5.0f;
// A lane held this long gets a warning and then an obstacle; leave it before.
constexpr float LANE_HOLD_LIMIT = 3.0f;

bool IsTag(const GameObject& go, const char* tag) { return go.CompareTag(tag); }

}  // namespace

void Bot::Start() {
    _blunders.Seed(BLUNDER_SEED ^ scene().random.seed());
    if (GameObject* gm = scene().FindWithTag("GameManager")) _gameState = gm->GetComponent<GameState>();
    if (GameObject* player = scene().FindWithTag("Player")) {
        _controller = player->GetComponent<PlayerController>();
        _speed = player->GetComponent<PlayerSpeed>();
        _live = player->GetComponent<ScoreComponent>();
        _reset = player->GetComponent<ResetPlayer>();
        std::vector<HermitianCurve*> curves;  // once, at start
        player->GetComponents(curves);
        for (std::size_t i = 0; i < _curves.size() && i < curves.size(); ++i) _curves[i] = curves[i];
    }
    if (GameObject* holder = scene().Find("CameraHolder")) _holder = &holder->transform();
    if (GameObject* progress = scene().FindWithTag("LevelProgress")) _levelProgress = progress->GetComponent<LevelProgress>();
    _secondChance = scene().FindObjectOfType<SecondChanceManager>(true);
    _skinWon = scene().FindObjectOfType<ChallengeCompletedPopup>(true);
}

void Bot::LateUpdate() {
    if (!_gameState || !_controller || !_live || !_curves[3]) return;
    if (DriveScreens()) return;
    Play();
}

bool Bot::DriveScreens() {
    GameState& state = *_gameState;
    PlayerController& controller = *_controller;

    // An ad over the game: a player closes an interstitial after a look and a rewarded
    // video once it has paid. (A banner leaves the game playable.)
    if (HouseAdOverlay* ad = HouseAdOverlay::Showing(scene()); ad && ad->kind() != HouseAdOverlay::Kind::Banner) {
        const bool paid = ad->kind() != HouseAdOverlay::Kind::Rewarded || ad->rewardEarned();
        if (paid && Dwelled()) {
            ad->Close();
            ++_screenPresses;
        }
        _adSeen = true;
        return true;
    }
    // A skin won in the last run is announced at the next game's start; the game waits.
    if (ChallengeCompletedPopup* won = _skinWon.Get(); won && won->gameObject().activeInHierarchy()) {
        if (Dwelled()) {
            won->OnOkButtonClick();
            ++_screenPresses;
        }
        return true;
    }
    // A first-time hint freezes the game; the next tap only dismisses it.
    if (const GuideManager* guide = GuideManager::instance) {
        if (state.IsInGame() && (guide->IsBlockGuideShow || guide->IsEatGuideShow || guide->IsRedLineGuideShow)) {
            if (Dwelled()) Tap();
            return true;
        }
    }
    if (LevelProgress* progress = _levelProgress.Get(); progress && progress->isWaitingForNextLevel()) {
        if (!Dwelled()) return true;
        progress->OnNextLevelButtonClickEditor();
        ++_screenPresses;
        return true;
    }
    if (SecondChanceManager* offer = _secondChance.Get(); offer && offer->isSecondChancePopupShow) {
        SecondChancePopup* popup = offer->secondChancePopup.Get();
        if (!popup) return true;
        // Watches when the button shows a video, else declines; the popup's own hide
        // ends the offer. A watch press that finds the video gone meanwhile leaves the
        // offer up: decline it after a while, as a player would.
        if (!_offerAnswered && Dwelled()) {
            if (watchesVideos && VideoOffered(*popup)) {
                popup->WatchVideoClicked();
            } else {
                popup->BackClicked();
            }
            ++_screenPresses;
            _offerAnswered = true;
            _adSeen = false;
            _offerAnsweredFrames = 0;
        } else if (_offerAnswered && !_adSeen && ++_offerAnsweredFrames == STUCK_OFFER_FRAMES) {
            popup->BackClicked();
            ++_screenPresses;
        }
        return true;
    }
    _offerAnswered = false;
    if (state.IsGameIdle() && controller.isFirstTouch) {
        RestartPopup* start = controller.restartPopup.Get();
        if (start && start->gameObject().activeInHierarchy()) {
            if (!Dwelled()) return true;
            start->onTap.Invoke();
            ++_screenPresses;
            return true;
        }
    }
    if (state.IsGameOver()) {
        if (restartAfterGameOver && _reset && _reset->isGameOverPopupShown() && Dwelled()) {
            _reset->OnGameOverClick();
            ++_screenPresses;
        }
        return true;
    }
    _dwell = 0;
    return false;
}

bool Bot::VideoOffered(const SecondChancePopup& popup) {
    const UiImage* video = popup.videoImage.Get();
    return video && video->gameObject().activeSelf();
}

bool Bot::Dwelled() {
    if (_dwell < screenDwellFrames) {
        ++_dwell;
        return false;
    }
    _dwell = 0;
    return true;
}

void Bot::Play() {
    PlayerController& c = *_controller;
    if (!_gameState->IsInGame() || !c.isTouchOn || c._tapCount > 0) return;
    if (_levelProgress && _levelProgress->IsOnLevelUpProcess()) return;
    if (_halfHeight <= 0.0f) _halfHeight = c.cameraHalfHeight();
    // A weaker player now and then taps without looking.
    if (blundersPerMinute > 0.0f && _blunders.Value() < blundersPerMinute / 3600.0f) {
        Tap();
        return;
    }

    Vector3 start;
    const HermitianCurve* curve = nullptr;
    float targetX = 0.0f;
    if (!PredictNextChange(start, curve, targetX)) return;
    // Nothing moves while the bot looks: one sync serves all of this frame's queries.
    Physics2D& physics = scene().physics;
    physics.SyncTransforms();
    const bool autoSync = physics.autoSyncTransforms;
    physics.autoSyncTransforms = false;
    struct Restore {
        Physics2D& physics;
        bool autoSync;
        ~Restore() { physics.autoSyncTransforms = autoSync; }
    } restore{physics, autoSync};
    const Outlook look = Judge(start, *curve, targetX);

    const int live = LiveCount();
    // Where the change starts is known to a few hundredths of a unit (the head's speed
    // changes from frame to frame after a swing): a block just beside the path counts.
    const int cost = HasFreeBlocks() ? 0 : std::max(look.blockHp, RiskOnPath(start, *curve));
    if (!look.landingClear || cost >= live) return;

    const Vector3 head = c.transform().position();
    const float laneX = c.isLeft ? c.rightPosition : c.leftPosition;
    if (c.isTransitionStarted) {
        _framesInGap = 0;
        // A tap now cuts into the change under way: only for a pass through a gap, or to
        // get out of a lane with an obstacle waiting at the landing.
        const float ahead = ScanLane(laneX, c.curveStartPositon.y + curve->GetPointOnCurve(1.0f).y, LANDING_MARGIN, nullptr);
        // Whether the next change runs on its combo curve or its normal one comes down to
        // a few milliseconds at the end of a combo: both must pass.
        const std::size_t next = c.isLeft ? 1u : 0u;
        auto clear = [&](const Vector3& from) {
            return ClearOfBlocks(from, *_curves[next]) && ClearOfBlocks(from, *_curves[next + 2u]);
        };
        bool gap = look.blockHp == 0 && clear(start);
        for (float spread : FRAME_TIME_SPREAD) {
            Vector3 otherStart;
            const HermitianCurve* other = nullptr;
            if (!gap) break;
            gap = PredictNextChange(otherStart, other, targetX, spread) && clear(otherStart);
        }
        if (gap || (ahead >= 0.0f && cost * 2 < live)) Tap();
        return;
    }

    // Far enough ahead that a change started now still clears it at the head's speed.
    const float speed = _speed ? _speed->GetSpeed() : 0.0f;
    const float obstacle = ScanLane(laneX, head.y, std::max(OBSTACLE_URGENT, speed * 0.7f), nullptr);
    const float lag = head.y - (_holder ? _holder->position().y : head.y);
    const float sinceTap = static_cast<float>(scene().time.time) - _lastTapTime;

    // In a gap: a swing through it is free. Tap in the middle of the frames that give a
    // perfect transition, unless something presses (an obstacle, the camera, the lane's
    // time running out). Out of a gap, a block is broken only when it is worth it (below);
    // otherwise the bot waits, and the next gap comes.
    if (!HasFreeBlocks() && cost == 0) {
        const float step = speed * scene().time.deltaTime;
        int last = 0;  // frames after this one that still pass the gap
        while (last < AIM_FRAMES && RiskOnPath(start + Vector3(0.0f, step * static_cast<float>(last + 1), 0.0f), *curve) == 0) ++last;
        const bool pressed = obstacle >= 0.0f || lag < -_halfHeight * 0.35f || sinceTap > LANE_HOLD_LIMIT;
        if (pressed || _framesInGap >= last) {
            _framesInGap = 0;
            Tap();
        } else {
            ++_framesInGap;
        }
        return;
    }
    _framesInGap = 0;

    // What the change may cost, by how much is at stake.
    int budget = 0;  // a pass through a gap is always worth it
    if (look.pickUpValue > 0) budget = std::max(budget, std::min(look.pickUpValue + live / 4, live - 2));
    if (look.powerUp) budget = std::max(budget, live / 3);
    if (sinceTap > LANE_HOLD_LIMIT) budget = std::max(budget, live / 2);
    if (lag < -_halfHeight * 0.35f) budget = std::max(budget, live / 3);
    if (lag < -_halfHeight * 0.6f) budget = std::max(budget, live - 1);
    if (obstacle >= 0.0f) budget = live - 1;
    // A long snake can spare a little at any swing: it keeps the head fast.
    budget = std::max(budget, (live - 6) / 5);
    if (cost <= budget) Tap();
}

void Bot::Tap() {
    scene().input.PushKeyDown(KeyCode::A);
    ++_taps;
    _lastTapTime = static_cast<float>(scene().time.time);
}

bool Bot::PredictNextChange(Vector3& start, const HermitianCurve*& curve, float& targetX, float frameTimeScale) const {
    const PlayerController& c = *_controller;
    // isLeft names the lane the head is in or heading to; the change flips it.
    const float fromX = c.isLeft ? c.rightPosition : c.leftPosition;
    targetX = c.isLeft ? c.leftPosition : c.rightPosition;
    const std::size_t next = c.isLeft ? 1u : 0u;
    const Vector3 head = c.transform().position();
    const float dt = scene().time.deltaTime * frameTimeScale;
    if (!c.isTransitionStarted) {
        // The tap is read next frame, after the head's step.
        const float speed = _speed ? _speed->GetSpeed() : 0.0f;
        start = Vector3(fromX, head.y + speed * dt, head.z);
        curve = _curves[next];
        return true;
    }
    // Play the change under way forward as the controller will, frame by frame: the tap
    // is counted next frame, may turn the rest of the change into a combo the frame
    // after, and starts the next change once the queue limit or the end is passed.
    if (dt <= 0.0f || c.transitionPeriod <= 0.0f || c.newTransitionPeriod() <= 0.0f) return false;
    const std::size_t current = c.isLeft ? 0u : 1u;
    float elapsed = c.elapsedTime();
    bool combo = c.shouldUseComboCurve();
    bool queued = false;
    for (int frame = 0; frame < 600; ++frame) {
        elapsed += dt;
        const float period = combo ? c.transitionPeriod : c.newTransitionPeriod();
        if (queued && !combo && elapsed / period < COMBO_SHARE) combo = true;
        const HermitianCurve& running = *_curves[current + (combo ? 2u : 0u)];
        float y = c.curveStartPositon.y;
        bool ended = false;
        if (elapsed <= period) {
            y += running.GetPointOnCurve(std::min(elapsed / period, 1.0f)).y;
        } else {
            y += running.GetPointOnCurve(1.0f).y + (elapsed - period) * running.GetCurveLength() / period;
            ended = true;
        }
        queued = true;
        if (ended || elapsed / c.transitionPeriod > QUEUE_LIMIT) {
            start = Vector3(fromX, y, head.z);
            curve = _curves[next + (combo && !ended ? 2u : 0u)];
            return true;
        }
    }
    return false;
}

bool Bot::ClearOfBlocks(const Vector3& start, const HermitianCurve& curve) { return RiskOnPath(start, curve) == 0; }

int Bot::RiskOnPath(const Vector3& start, const HermitianCurve& curve) {
    const Vector3 margin(0.0f, GAP_MARGIN, 0.0f);
    return std::max({BlockOnPath(start, curve), BlockOnPath(start - margin, curve), BlockOnPath(start + margin, curve)});
}

int Bot::BlockOnPath(const Vector3& start, const HermitianCurve& curve) {
    for (float p : JUDGE_PARAMS) {
        const Vector2 at = curve.GetPointOnCurve(p);
        const int n = Query(Vector2(start.x + at.x, start.y + at.y), JUDGE_RADIUS);
        for (int i = 0; i < n; ++i) {
            GameObject& go = _overlaps[static_cast<std::size_t>(i)]->gameObject();
            if (!IsTag(go, "Block")) continue;
            const ScoreComponent* score = go.GetComponent<ScoreComponent>();
            return std::max(1, score ? score->GetScore() : 1);
        }
    }
    return 0;
}

Bot::Outlook Bot::Judge(const Vector3& start, const HermitianCurve& curve, float targetX) {
    Outlook out;
    out.blockHp = BlockOnPath(start, curve);
    // From the middle of the swing to a little past the landing in the new lane.
    const Vector2 end = curve.GetPointOnCurve(1.0f);
    const float fromY = start.y + end.y * 0.5f;
    const float range = end.y * 0.5f + LANDING_MARGIN;
    int pickUps = 0;
    out.landingClear = ScanLane(targetX, fromY, range, &pickUps) < 0.0f;
    out.pickUpValue = pickUps > 0 ? pickUps : 0;
    out.powerUp = pickUps < 0;
    return out;
}

float Bot::ScanLane(float x, float fromY, float range, int* pickUps) {
    if (!(range >= 0.0f)) return -1.0f;
    // Counted in whole steps and capped: a float stepped past 2^24 stops growing.
    const int steps = static_cast<int>(std::min(range / SCAN_STEP, static_cast<float>(MAX_SCAN_STEPS)));
    for (int k = 0; k <= steps; ++k) {
        const float d = static_cast<float>(k) * SCAN_STEP;
        const int n = Query(Vector2(x, fromY + d), SCAN_RADIUS);
        for (int i = 0; i < n; ++i) {
            const Collider2D& c = *_overlaps[static_cast<std::size_t>(i)];
            const GameObject& go = c.gameObject();
            if (IsObstacle(c)) return d;
            if (!pickUps) continue;
            if (IsTag(go, "Collectible")) {
                const ScoreComponent* score = go.GetComponent<ScoreComponent>();
                if (score && *pickUps >= 0) *pickUps = std::max(*pickUps, score->GetScore());
            } else if (IsTag(go, "Armor") || IsTag(go, "AutoBreaker")) {
                *pickUps = -1;  // a power-up beats any number
            }
        }
    }
    return -1.0f;
}

int Bot::Query(Vector2 at, float radius) {
    Physics2D& physics = scene().physics;
    const bool triggers = physics.queriesHitTriggers;
    physics.queriesHitTriggers = true;  // everything on the track is a trigger
    const int n = physics.OverlapCircleNonAlloc(at, radius, _overlaps.data(), OVERLAP_CAPACITY);
    physics.queriesHitTriggers = triggers;
    return n;
}

bool Bot::IsObstacle(const Collider2D& c) const { return c.gameObject().GetComponent<PlayerHitObstacle>() != nullptr; }

int Bot::LiveCount() const { return _live->GetScore(); }

bool Bot::HasFreeBlocks() const {
    const GameObject& player = _controller->gameObject();
    return player.GetComponent<ArmorComponent>() || player.GetComponent<AutoBreakerComponent>();
}
