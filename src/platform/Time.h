// Frame timing of one scene. Scaled time follows timeScale (0 pauses it; updates still
// run); unscaled time follows the loop's real or fixed step. Seconds throughout.
#pragma once

struct Time {
    float deltaTime = 0.0f;          // scaled seconds since the last frame
    float unscaledDeltaTime = 0.0f;  // real (or fixed) seconds since the last frame
    float timeScale = 1.0f;          // global multiplier; the game's pause
    double time = 0.0;               // scaled clock: sum of deltaTime
    double unscaledTime = 0.0;       // unscaled clock
    int frameCount = 0;              // frames begun since the scene loaded
    int targetFrameRate = -1;        // asked of the window loop; -1 means as fast as it likes
};
