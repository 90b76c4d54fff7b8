#include "ui/WaitForBeginPopup.h"

#include <string_view>

#include "platform/Scene.h"
#include "platform/ui/Label.h"

void WaitForBeginPopup::OnEnable() { StartAnim(); }

// A countdown cut short by the owner must not finish (and signal) later.
void WaitForBeginPopup::OnDisable() { _fade.Kill(); }

void WaitForBeginPopup::StartAnim() {
    _fade.Kill();
    count = 3;
    Step();
}

void WaitForBeginPopup::Step() {
    if (Label* label = countDownText.Get()) {
        label->SetNumber(count);
        label->color.a = 1.0f;
    }
    // Unscaled: the game stands at time scale 0 while the countdown runs. Without a label
    // the fade still keeps the countdown's time.
    _fade = scene()
                .tweens
                .DoAlpha([this] { return countDownText ? countDownText->color : Color::White(); },
                         [this](Color c) {
                             if (Label* label = countDownText.Get()) label->color = c;
                         },
                         0.0f, STEP_DURATION)
                .SetEase(Ease::Linear)
                .SetUpdate(true)
                .SetLink(*this)
                .OnComplete([this] { OnFadeFinished(); });
    --count;
}

void WaitForBeginPopup::OnFadeFinished() {
    if (count == 2 || count == 1) {
        Step();
    } else if (count == 0) {
        HideFinishedEvent.Invoke();
    }
}
