/*
 * Feeds the challenge manager's level count into the base class's counter, first as a starting
 * value and then through an event; without a manager both steps are skipped.
 */
#include "progression/CompletedLevelsChallengeProgress.h"

#include "progression/ChallengeManager.h"

void CompletedLevelsChallengeProgress::InitializeChallengeProgress() {
    if (ChallengeManager* manager = challengeManager()) challengeItem->currentProgress(manager->GetCompletedLevels());
}

void CompletedLevelsChallengeProgress::RegisterListeners() {
    if (ChallengeManager* manager = challengeManager()) {
        Listen(manager->OnCompletedLevel, &AbstractChallengeProgress::UpdateChallengeProgress);
    }
}
