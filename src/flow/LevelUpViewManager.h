// The finish line and the level-up effect, on the game manager: the finish line goes
// onto the track ten units above the camera holder when the level's target is reached;
// when the head crosses it, the level-up effect and sound play and, 0.3 s of game time
// later, the level manager levels up (LevelProgress then runs the slow motion).
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"
#include "platform/Sequence.h"

class GameObject;
class GameState;
class LevelManager;
class ParticleSystem;
class PlayerLiveCalculator;
class SoundManager;
class Transform;

class LevelUpViewManager : public Component {
public:
    static constexpr float FINISH_LINE_AHEAD = 10.0f;  // above the camera holder
    static constexpr float LEVEL_UP_DELAY = 0.3f;     // game time

    // Scene references; the finish line's 2D trigger collider sits in its children,
    // tagged "FinishLine". Any may be none.
    Ref<SoundManager> _soundManager;
    Ref<LevelManager> _levelManager;
    Ref<GameObject> _finishLine;
    Ref<PlayerLiveCalculator> _playerLiveCalculator;
    Ref<ParticleSystem> _levelUpParticle;
    Ref<Transform> _cameraHolder;  // none: the object named "CameraHolder"

    void Start() override;

    void OnEnoughScoreToLevelUp();
    void OnPlayerReachedFinishLine();
    void OnGameOver();

private:
    Sequence LevelUpLater();
    bool IsInGame() const;

    Ref<GameState> _gameState;
    SequenceHandle _levelUpSequence;
};
