// Places power-ups (armour, auto-breaker) in the lanes level with blocks on a
// randomised timer; a level whose period is 0 has none. Made per use and destroyed once
// left behind. On the game manager.
#pragma once

#include <memory>
#include <vector>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"
#include "platform/ObjectPool.h"
#include "platform/Scene.h"

class GameObject;
class GameState;
class Transform;

class PowerUpGenerator : public Component {
public:
    std::vector<Template> powerUpTemplates;  // scene: objects tagged "Armor" or "AutoBreaker"
    float maxDistanceFromCamera = 15.0f;
    float leftPosition = -2.0f;
    float rightPosition = 2.0f;

    // Level tuning; OnParseFinish() after a row is applied.
    void PeriodInSeconds(float v) { _periodInSeconds = v; }
    void MinDeltaPeriodInSeconds(float v) { _minDeltaPeriodInSeconds = v; }
    void MaxDeltaPeriodInSeconds(float v) { _maxDeltaPeriodInSeconds = v; }
    void OnParseFinish();
    void ReinitCurrentPeriod() { OnParseFinish(); }
    void ResetTimer();
    void ResetElapsedTime();

    void Awake() override;
    void Update() override;

    void OnBlockCreated(Vector3 position);
    void EnablePowerUpGenerator();
    void DisablePowerUpGenerator();

protected:
    float _periodInSeconds = 0.0f;
    float _minDeltaPeriodInSeconds = 0.0f;
    float _maxDeltaPeriodInSeconds = 0.0f;

private:
    // The placement's steps.
    void GeneratePowerUp(Vector3 position);
    void CheckToDestroyPowerUp();
    bool IsOutsideCameraView(const GameObject& powerUp) const;

    Ref<GameState> _gameState;
    Ref<Transform> _cameraHolder;
    // Power-ups up at once per template that the pools hold from the start.
    static constexpr int POOL_SIZE = 4;
    std::vector<std::unique_ptr<ObjectPool>> _pools;  // one per template, made once
    // Oldest first. A power-up may be put back by others meanwhile; its entry then reads
    // as none and is dropped.
    std::vector<ObjectPool::Lease> _powerUps;
    float _elapsedTime = 0.0f;
    float _currentPeriodInSeconds = 0.0f;  // 0: no power-ups
    bool _shouldGenerate = false;
    bool _isGenerationEnabled = false;
    bool _isMissingTemplatesLogged = false;
};
