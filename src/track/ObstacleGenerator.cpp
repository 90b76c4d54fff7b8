#include "track/ObstacleGenerator.h"

void ObstacleGenerator::MinPeriodInSeconds(float v) { _minPeriodInSeconds = v; }
void ObstacleGenerator::MaxPeriodInSeconds(float v) { _maxPeriodInSeconds = v; }
float ObstacleGenerator::TimeoutToShowWarning() const { return 0.0f; }
void ObstacleGenerator::TimeoutToShowWarning(float) {}
float ObstacleGenerator::WarningDuration() const { return 0.0f; }
void ObstacleGenerator::WarningDuration(float) {}
void ObstacleGenerator::Awake() {}
void ObstacleGenerator::Update() {}
void ObstacleGenerator::OnDestroy() {}
void ObstacleGenerator::OnBlockCreated(Vector3, int) { ++_lastObstacleDistance; }
void ObstacleGenerator::OnRequestObstacle(bool) {}
void ObstacleGenerator::Reset() {}
void ObstacleGenerator::ResetGenerationPeriod() {}
void ObstacleGenerator::CheckToGenerateObstacle() {}
