// A skin won by playing: its counter is the challenge manager's games played (game
// starts plus level-ups), followed through OnPlayedGamesChanged while the skin is locked.
#pragma once

#include <string>

#include "progression/AbstractChallengeProgress.h"

class PlayedGamesChallengeProgress : public AbstractChallengeProgress {
protected:
    void InitializeChallengeProgress() override;
    void RegisterListeners() override;
    std::string GetChallengeName() const override { return "playedGamesChallenge"; }
};
