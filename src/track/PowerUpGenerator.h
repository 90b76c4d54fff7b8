// Places power-ups (armour, auto-breaker) in the lanes level with blocks on a
// randomised timer; a level whose period is 0 has none. Made per use and destroyed once
// left behind. On the game manager.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/MathTypes.h"
#include "platform/Scene.h"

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
    void OnDestroy() override;

    void OnBlockCreated(Vector3 position);
    void EnablePowerUpGenerator();
    void DisablePowerUpGenerator();

protected:
    float _periodInSeconds = 0.0f;
    float _minDeltaPeriodInSeconds = 0.0f;
    float _maxDeltaPeriodInSeconds = 0.0f;
};
