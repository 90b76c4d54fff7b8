// A skin won by one high run: its counter is the current run's score, so runs never add
// up. Follows the session score's ScoreUpdatedEvent while locked.
#pragma once

#include <string>

#include "platform/Object.h"
#include "progression/AbstractChallengeProgress.h"

class SessionScoreManager;

class SessionScoreBasedChallenge : public AbstractChallengeProgress {
public:
    Ref<SessionScoreManager> sessionScoreManager;  // scene; none: the skin never unlocks by score

protected:
    void InitializeChallengeProgress() override;
    void RegisterListeners() override;
    std::string GetChallengeName() const override { return "completedSessionChallenge"; }

private:
    void OnScoreUpdated();
};
