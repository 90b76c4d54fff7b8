// The loading indicator of panels shown while the game is paused (the rewarded-video
// offer): a fixed step per frame, so it turns at any time scale.
#pragma once

#include "ui/LoadingCircle.h"

class VideoLoadingCircle : public LoadingCircle {
public:
    // The nominal frame time the step assumes (60 frames a second).
    static constexpr float FIXED_FRAME_TIME = 0.016f;

    void Update() override;
};
