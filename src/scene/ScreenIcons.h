// The icons the screens and the pick-ups show, painted once while the scene is built:
// white on transparent, tinted by the image or sprite colour that shows them. Held by
// the builders that use them for the scene's lifetime.
#pragma once

#include <memory>

class Texture;

struct ScreenIcons {
    std::shared_ptr<Texture> soundOn, soundOff, vibrationOn, vibrationOff, crown, star, flag, play, ring, soft;

    static ScreenIcons Paint();
};

// The marks of the two power-ups: a shield for the armour, a bolt for the auto-breaker.
struct PickUpIcons {
    std::shared_ptr<Texture> shield, bolt;

    static PickUpIcons Paint();
};
