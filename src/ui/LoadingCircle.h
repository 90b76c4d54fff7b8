// A spinning loading indicator that turns with game time: it stands still while the time
// scale is 0 (VideoLoadingCircle is the one for paused panels).
#pragma once

#include "platform/Component.h"
#include "platform/Object.h"

class RectTransform;

class LoadingCircle : public Component {
public:
    float rotateSpeed = 200.0f;  // degrees per second, about the screen's normal

    void Start() override;
    void Update() override;

protected:
    // Turns the indicator's own rectangle (this object's transform without one).
    void Turn(float degrees);

    Ref<RectTransform> rectComponent;  // taken on the first frame
};
