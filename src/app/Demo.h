// A small scene that exercises the runtime until the game scene exists: a runner climbs
// a two-lane track and swings lanes on taps (tweens), a spawner sequence drops numbered
// pick-ups ahead of it at random (random numbers, instantiate), and the runner collects
// the ones it touches (trigger physics, deferred destroy).
#pragma once

#include "app/HeadlessRunner.h"

class DemoGame : public IHeadlessGame {
public:
    const char* Name() const override { return "demo"; }
    bool Build(Scene& scene, std::string& error) override;
    void Summarize(Scene& scene, RunReport& report) override;
};
