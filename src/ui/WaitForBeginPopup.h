// The 3-2-1 countdown before play resumes after a second chance: every activation
// counts 3, 2, 1, each number fading out over 0.7 s of unscaled time (the game is
// frozen meanwhile), then raises HideFinishedEvent. Its owner deactivates it.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"
#include "platform/Tween.h"

class Label;

class WaitForBeginPopup : public Component {
public:
    static constexpr float STEP_DURATION = 0.7f;  // seconds, unscaled

    Ref<Label> countDownText;  // scene
    int count = 3;
    Event<> HideFinishedEvent;

    void OnEnable() override;
    void OnDisable() override;
    // Restarts the countdown from 3.
    void StartAnim();

private:
    void Step();
    void OnFadeFinished();
    Tween _fade;
};
