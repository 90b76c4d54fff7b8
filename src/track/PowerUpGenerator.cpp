#include "track/PowerUpGenerator.h"

void PowerUpGenerator::OnParseFinish() {}
void PowerUpGenerator::ResetTimer() {}
void PowerUpGenerator::ResetElapsedTime() {}
void PowerUpGenerator::Awake() {}
void PowerUpGenerator::Update() {}
void PowerUpGenerator::OnDestroy() {}
void PowerUpGenerator::OnBlockCreated(Vector3) {}
void PowerUpGenerator::EnablePowerUpGenerator() {}
void PowerUpGenerator::DisablePowerUpGenerator() {}
