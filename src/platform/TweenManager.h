// Tween engine of one scene. (stub)
#pragma once

class TweenManager {
public:
    // Called by the scene once per frame, after the sequence step.
    void Advance(float deltaTime, float unscaledDeltaTime) {
        (void)deltaTime;
        (void)unscaledDeltaTime;
    }
};
