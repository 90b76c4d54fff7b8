/*
 * Two triggers, the in-game timer in Update and a lane request, only mark an obstacle as due; the
 * placing waits for OnBlockCreated, which knows the height of a new block and the cost of the one
 * before. PlaceObstacle then takes the next slot of a ring built in Awake, and the same block
 * event checks the rear slot for an obstacle left behind the camera. _frontIndex and _rearIndex
 * walk the ring in the same order, one at placing and one at retiring. A placement draws a new
 * period and clears the request.
 */
#include "track/ObstacleGenerator.h"

#include <string>

#include "flow/GameState.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/render/Camera.h"
#include "player/FadeOutOnGameOver.h"
#include "player/PlayerController.h"
#include "player/ScoreComponent.h"
#include "track/ChangeLaneWarningManager.h"
#include "track/ObstacleFollower.h"

namespace {
// The block behind an obstacle must cost less than this share of the live count.
constexpr float AFFORDABLE_SHARE = 0.4f;
// A lane-warning request this soon after the last obstacle waits for the timer.
constexpr float MIN_SECONDS_BETWEEN_OBSTACLES = 0.5f;
}  // namespace

void ObstacleGenerator::MinPeriodInSeconds(float v) {
    _minPeriodInSeconds = v;
    DrawGenerationPeriod();
}

void ObstacleGenerator::MaxPeriodInSeconds(float v) {
    _maxPeriodInSeconds = v;
    DrawGenerationPeriod();
}

float ObstacleGenerator::TimeoutToShowWarning() const {
    const ChangeLaneWarningManager* m = changeLaneWarningManager.Get();
    return m ? m->_timeoutToShowWarning : 0.0f;
}

void ObstacleGenerator::TimeoutToShowWarning(float v) {
    if (ChangeLaneWarningManager* m = changeLaneWarningManager.Get()) m->_timeoutToShowWarning = v;
}

float ObstacleGenerator::WarningDuration() const {
    const ChangeLaneWarningManager* m = changeLaneWarningManager.Get();
    return m ? m->_warningDuration : 0.0f;
}

void ObstacleGenerator::WarningDuration(float v) {
    if (ChangeLaneWarningManager* m = changeLaneWarningManager.Get()) m->_warningDuration = v;
}

void ObstacleGenerator::Awake() {
    CameraHolder();

    if (ChangeLaneWarningManager* m = changeLaneWarningManager.Get()) {
        Listen(m->RequestObstacleEvent, &ObstacleGenerator::OnRequestObstacle);
    }

    if (PlayerController* head = playerController.Get()) {
        _playerScoreComponent = head->gameObject().GetComponent<ScoreComponent>();
    }
    if (!_playerScoreComponent) Log::Error("ObstacleGenerator: the head has no ScoreComponent; no obstacle is placed");

    if (!obstacleWarningTemplate) Log::Error("ObstacleGenerator: no warning template; obstacles come unannounced");
    // After this early return _obstacles stays empty, which OnBlockCreated and
    // RetireObstacleBehindCamera test before they index it or take a remainder by its size.
    if (!obstacleTemplate || maxObstacleCount < 1) {
        Log::Error("ObstacleGenerator: needs an obstacle template and a pool of at least one; no obstacle is placed");
        return;
    }
    _obstacles.reserve(static_cast<std::size_t>(maxObstacleCount));
    for (int i = 0; i < maxObstacleCount; ++i) {
        GameObject& obstacle = scene().Instantiate(obstacleTemplate);
        obstacle.name = "Obstacle_" + std::to_string(i);
        // Waiting slots stay inactive, and RetireObstacleBehindCamera reads that as nothing to
        // retire.
        obstacle.SetActive(false);
        _obstacles.emplace_back(obstacle);
    }
    _frontIndex = _rearIndex = 0;
    if (obstacleWarningTemplate) _markers.Fill(scene(), obstacleWarningTemplate, MARKER_POOL_SIZE);
}

void ObstacleGenerator::Update() {
    const GameState* state = gameState.Get();
    if (!state || !state->IsInGame()) return;
    // Time spent outside the game does not count towards the period.
    _elapsedTime += scene().time.deltaTime;
    CheckToGenerateObstacle();
}

void ObstacleGenerator::CheckToGenerateObstacle() {
    // A period of 0, as before any bound is set, never makes an obstacle due; only a lane request
    // does then.
    if (_currentGenerationPeriodInSeconds > 0.0f && _elapsedTime >= _currentGenerationPeriodInSeconds) {
        _shouldGenerateObstacleWithNextBlock = true;
    }
}

void ObstacleGenerator::OnBlockCreated(Vector3 position, int hp) {
    ++_lastObstacleDistance;

    // Without a pool or a live count there is nothing to place; the obstacle stays due.
    const ScoreComponent* live = _playerScoreComponent.Get();
    // _previousBlockHp still holds the block before this one: with a live count of 20 the share is
    // 8, so a cost of 7 lets the obstacle in and 9 does not. If the block is too dear, the due
    // flag stays set and the next block is tried.
    if (_shouldGenerateObstacleWithNextBlock && live && !_obstacles.empty() &&
        static_cast<float>(live->GetScore()) * AFFORDABLE_SHARE > static_cast<float>(_previousBlockHp)) {
        PlaceObstacle(position);
        DrawGenerationPeriod();
        _elapsedTime = 0.0f;
        _lastObstacleDistance = 0;
        _shouldGenerateObstacleWithNextBlock = false;
        _isObstacleRequested = false;
    }

    RetireObstacleBehindCamera();
    _previousBlockHp = hp;
}

void ObstacleGenerator::PlaceObstacle(const Vector3& blockPosition) {
    bool left = _isRequestedObstacleOnLeftLane;
    if (!_isObstacleRequested) {
        const bool headIsLeft = playerController && playerController->isLeft;
        // A draw below _laneProbabilityForPlayer picks the head's own lane, so 0.75 does so about
        // three times in four. With no controller the head counts as being on the right.
        left = scene().random.Value() < _laneProbabilityForPlayer ? headIsLeft : !headIsLeft;
    }

    GameObject* obstacle = _obstacles[static_cast<std::size_t>(_frontIndex)].Get();
    // Moves on before the null test, so a lost slot is passed over the next time; with four slots
    // the order is 0, 1, 2, 3, 0.
    _frontIndex = (_frontIndex + 1) % static_cast<int>(_obstacles.size());
    if (!obstacle) return;  // taken down with the scene
    // A reused obstacle may have faded out at the last death.
    if (FadeOutOnGameOver* fade = obstacle->GetComponent<FadeOutOnGameOver>()) fade->Reset();
    obstacle->SetActive(true);
    obstacle->transform().SetPosition(Vector3(left ? leftPosition : rightPosition, blockPosition.y, 0.0f));

    GameObject* taken = obstacleWarningTemplate ? _markers.Take() : nullptr;
    if (!taken) return;
    GameObject& marker = *taken;
    if (ObstacleFollower* follower = marker.GetComponentInChildren<ObstacleFollower>(true)) {
        follower->target = obstacle;
        // Its first step comes next frame; until then it stands level with the obstacle
        // (ahead of the view) rather than at the origin.
        Vector3 at = marker.transform().position();
        at.x = obstacle->transform().position().x;
        at.y = blockPosition.y;
        marker.transform().SetPosition(at);
    } else {
        // Only the follower's fade would ever take the marker away again.
        Log::Error("ObstacleGenerator: the warning template has no ObstacleFollower; marker dropped");
        ObjectPool::Release(marker);
    }
}

Transform* ObstacleGenerator::CameraHolder() {
    // The camera may wake after the game manager at scene load; look again when needed.
    if (!_cameraHolder) {
        const Camera* camera = Camera::main(scene());
        _cameraHolder = camera ? camera->transform().parent() : nullptr;
    }
    return _cameraHolder.Get();
}

void ObstacleGenerator::RetireObstacleBehindCamera() {
    const Transform* holder = CameraHolder();
    if (!holder) {
        if (!_loggedNoCameraHolder) Log::Error("ObstacleGenerator: no main camera with a holder; obstacles are never retired");
        // This runs for each block created, so the flag holds the message to one.
        _loggedNoCameraHolder = true;
        return;
    }
    if (_obstacles.empty()) return;
    GameObject* oldest = _obstacles[static_cast<std::size_t>(_rearIndex)].Get();
    if (!oldest || !oldest->activeSelf()) return;
    // With the holder at y 100 and a limit of 15, an obstacle goes once it is below 85. At most
    // one goes per block, and _rearIndex moves only then.
    if (oldest->transform().position().y - holder->position().y < -maxDistanceFromCamera) {
        oldest->SetActive(false);
        _rearIndex = (_rearIndex + 1) % static_cast<int>(_obstacles.size());
    }
}

void ObstacleGenerator::OnRequestObstacle(bool left) {
    _isObstacleRequested = true;
    // The side is kept even when the request comes too soon, and then decides the lane of the next
    // obstacle the timer makes due.
    _isRequestedObstacleOnLeftLane = left;
    _shouldGenerateObstacleWithNextBlock = _elapsedTime > MIN_SECONDS_BETWEEN_OBSTACLES;
}

void ObstacleGenerator::Reset() {
    DrawGenerationPeriod();
    _elapsedTime = 0.0f;
    _lastObstacleDistance = 0;
    _shouldGenerateObstacleWithNextBlock = false;
    _isObstacleRequested = false;
}

// _elapsedTime runs on, so a new period shorter than the time already gone makes an obstacle due
// at the next in-game Update.
void ObstacleGenerator::ResetGenerationPeriod() { DrawGenerationPeriod(); }

void ObstacleGenerator::DrawGenerationPeriod() {
    _currentGenerationPeriodInSeconds = scene().random.Range(_minPeriodInSeconds, _maxPeriodInSeconds);
}
