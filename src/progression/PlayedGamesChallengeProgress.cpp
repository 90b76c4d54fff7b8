/*
 * Takes the manager's games count as the starting progress and lets its change event drive the
 * base class's update; without a manager neither happens.
 */
#include "progression/PlayedGamesChallengeProgress.h"

#include "progression/ChallengeManager.h"

void PlayedGamesChallengeProgress::InitializeChallengeProgress() {
    if (ChallengeManager* manager = challengeManager()) challengeItem->currentProgress(manager->GetPlayedGames());
}

void PlayedGamesChallengeProgress::RegisterListeners() {
    if (ChallengeManager* manager = challengeManager()) {
        Listen(manager->OnPlayedGamesChanged, &AbstractChallengeProgress::UpdateChallengeProgress);
    }
}
