#include "track/CollectibleGenerator.h"

void CollectibleGenerator::OnParseFinish() {}
void CollectibleGenerator::ReinitCurrentPeriod() {}
void CollectibleGenerator::Awake() {}
void CollectibleGenerator::Update() {}
void CollectibleGenerator::OnDestroy() {}
void CollectibleGenerator::OnBlockCreated(Vector3) { _isCollectibleGeneratedOnCurrentBlock = false; }
void CollectibleGenerator::ResetCollectibleProgression() {}
void CollectibleGenerator::DisableCollectibleGenerator() {}
void CollectibleGenerator::EnableCollectibleGenerator() {}
void CollectibleGenerator::OnSelectSkin(const ChallengeItem&) {}
void CollectibleGenerator::OnPlayerNearToLoseLiveCount() {}
