// The game scene as the headless runner plays it: the scene itself plus a recorder that
// writes what happened into the run report (state changes, lane changes, the live count,
// blocks hit, perfect transitions, level points won, the game-over request, and the head
// and camera once a second).
#pragma once

#include "app/HeadlessRunner.h"

class GameRun : public IHeadlessGame {
public:
    const char* Name() const override { return "game"; }
    bool Build(Scene& scene, std::string& error) override;
    void Summarize(Scene& scene, RunReport& report) override;
};
