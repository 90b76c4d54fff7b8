// A skin won by climbing: its counter is the number of levels completed (the level
// index), followed through the challenge manager's OnCompletedLevel while locked.
#pragma once

#include <string>

#include "progression/AbstractChallengeProgress.h"

class CompletedLevelsChallengeProgress : public AbstractChallengeProgress {
protected:
    void InitializeChallengeProgress() override;
    void RegisterListeners() override;
    std::string GetChallengeName() const override { return "completedLevelsChallenge"; }
};
