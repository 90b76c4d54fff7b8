// Penner's easing curves: map a progress t in [0, 1] to an eased progress. Tweens read
// them every step; game code may use them to shape any 0..1 ramp. Pure functions, no
// state, any thread.
#pragma once

#include <cstdint>

enum class Ease : std::uint8_t {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

constexpr int EASE_COUNT = static_cast<int>(Ease::InOutBounce) + 1;

namespace Easing {

// t is clamped to [0, 1]; 0 maps to exactly 0 and 1 to exactly 1, so a tween lands on
// its end value. Back and Elastic leave [0, 1] in between.
float Evaluate(Ease ease, float t);
// "OutQuad" and so on, for logs and test names.
const char* Name(Ease ease);

}  // namespace Easing
