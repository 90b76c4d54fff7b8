#include "player/PlayerLiveCalculator.h"

void PlayerLiveCalculator::Awake() {}
void PlayerLiveCalculator::Start() {}
void PlayerLiveCalculator::OnDestroy() {}
void PlayerLiveCalculator::OnTriggerEnter2D(Collider2D&) {}
void PlayerLiveCalculator::OnPlayerHitBlock(GameObject&) {}
void PlayerLiveCalculator::OnSelectSkin(const ChallengeItem&) {}
void PlayerLiveCalculator::UpdateGameScore(int) {}
