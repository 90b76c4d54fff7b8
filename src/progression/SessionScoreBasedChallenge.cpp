/*
 * Uses the session score as the progress value, read directly at initialization and again on each
 * score event.
 */
#include "progression/SessionScoreBasedChallenge.h"

#include "flow/SessionScoreManager.h"
#include "platform/GameObject.h"
#include "platform/Log.h"

void SessionScoreBasedChallenge::InitializeChallengeProgress() {
    if (SessionScoreManager* score = sessionScoreManager.Get()) challengeItem->currentProgress(score->SessionScore());
}

void SessionScoreBasedChallenge::RegisterListeners() {
    if (SessionScoreManager* score = sessionScoreManager.Get()) {
        Listen(score->ScoreUpdatedEvent, &SessionScoreBasedChallenge::OnScoreUpdated);
    } else {
        // Only registration reports the missing reference; initialization passes over it silently.
        Log::Error("SessionScoreBasedChallenge: entry '%s' has no session score set; it never unlocks by score",
                   gameObject().name.c_str());
    }
}

void SessionScoreBasedChallenge::OnScoreUpdated() {
    // The handler receives no value, so the score is read afresh before it is passed on.
    if (SessionScoreManager* score = sessionScoreManager.Get()) UpdateChallengeProgress(score->SessionScore());
}
