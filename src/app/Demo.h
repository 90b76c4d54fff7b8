// A small scene that exercises the runtime until the game scene exists: a runner climbs
// a two-lane track and swings lanes on taps (tweens), a spawner sequence drops numbered
// pick-ups ahead of it at random (random numbers, instantiate), and the runner collects
// the ones it touches (trigger physics, deferred destroy).
#pragma once

#include "app/HeadlessRunner.h"
#include "platform/FloatCurve.h"
#include "platform/MathTypes.h"

// Tuning values of the demonstration, from assets/demo.json.
struct DemoSettings {
    float laneX = 0.0f;
    float speed = 0.0f;          // units per second up the track, times speedOverTime
    FloatCurve speedOverTime;    // factor over scaled seconds since the start
    float swingSeconds = 0.0f;
    float runnerRadius = 0.0f;
    float spawnPeriod = 0.0f;    // seconds between pick-ups
    float spawnAhead = 0.0f;     // pick-ups appear this far above the runner
    float behindLimit = 0.0f;    // pick-ups this far below the runner are dropped
    Vector2 pickupSize{0.0f};
    int minValue = 0, maxValue = 0;  // values drawn in [min, max)

    // False with every problem in error, each naming the file and the field.
    static bool Load(const std::string& path, DemoSettings& out, std::string& error);
};

class DemoGame : public IHeadlessGame {
public:
    const char* Name() const override { return "demo"; }
    bool Build(Scene& scene, std::string& error) override;
    void Summarize(Scene& scene, RunReport& report) override;

private:
    DemoSettings _settings;
};
