// Places obstacles in the lanes level with blocks on a randomised timer, only beside a
// block the snake can afford to break (the block behind must cost under 40 % of the
// live count), each with a warning marker; takes the side the lane warning asks for.
// On the game manager.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"
#include "platform/ObjectPool.h"
#include "platform/Scene.h"

class ChangeLaneWarningManager;
class GameObject;
class GameState;
class PlayerController;
class ScoreComponent;
class Transform;

class ObstacleGenerator : public Component {
public:
    static constexpr float leftPosition = -3.1f;
    static constexpr float rightPosition = 3.1f;

    int maxObstacleCount = 4;           // scene
    Template obstacleTemplate;          // scene
    Template obstacleWarningTemplate;   // scene: ObstacleFollower and a sprite
    Ref<GameState> gameState;
    Ref<ChangeLaneWarningManager> changeLaneWarningManager;
    Ref<PlayerController> playerController;
    float maxDistanceFromCamera = 15.0f;

    // Setting either bound draws a new period at once.
    float MinPeriodInSeconds() const { return _minPeriodInSeconds; }
    void MinPeriodInSeconds(float v);
    float MaxPeriodInSeconds() const { return _maxPeriodInSeconds; }
    void MaxPeriodInSeconds(float v);
    float LaneProbabilityForPlayer() const { return _laneProbabilityForPlayer; }
    void LaneProbabilityForPlayer(float v) { _laneProbabilityForPlayer = v; }
    float TimeoutToShowWarning() const;
    void TimeoutToShowWarning(float v);
    float WarningDuration() const;
    void WarningDuration(float v);
    int LastObstacleDistance() const { return _lastObstacleDistance; }

    void Awake() override;
    void Update() override;

    void OnBlockCreated(Vector3 position, int hp);
    void OnRequestObstacle(bool left);
    void Reset();
    void ResetGenerationPeriod();
    void CheckToGenerateObstacle();

private:
    void PlaceObstacle(const Vector3& blockPosition);
    void RetireObstacleBehindCamera();
    void DrawGenerationPeriod();
    Transform* CameraHolder();

    Ref<Transform> _cameraHolder;
    std::vector<Ref<GameObject>> _obstacles;  // the pool, in creation order
    // Markers up at once that the pool holds from the start.
    static constexpr int MARKER_POOL_SIZE = 6;
    ObjectPool _markers;
    Ref<ScoreComponent> _playerScoreComponent;
    int _previousBlockHp = 0;
    float _minPeriodInSeconds = 0.0f;
    float _maxPeriodInSeconds = 0.0f;
    float _laneProbabilityForPlayer = 0.0f;
    float _currentGenerationPeriodInSeconds = 0.0f;
    float _elapsedTime = 0.0f;
    bool _shouldGenerateObstacleWithNextBlock = false;
    bool _isRequestedObstacleOnLeftLane = false;
    bool _isObstacleRequested = false;
    int _frontIndex = 0;
    int _rearIndex = 0;
    int _lastObstacleDistance = 0;
    bool _loggedNoCameraHolder = false;
};
