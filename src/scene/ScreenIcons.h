// The icons the screens and the pick-ups show, painted once while the scene is built:
// white on transparent, tinted by the image or sprite colour that shows them. Held by
// the builders that use them for the scene's lifetime. The leaderboard's place medals are
// the exception: painted in their own gold, silver and bronze, shown untinted.
#pragma once

#include <memory>

class Texture;

struct ScreenIcons {
    std::shared_ptr<Texture> soundOn, soundOff, vibrationOn, vibrationOff, crown, star, flag, play, ring, soft;
    // The leaderboard: medals for places 1 to 3, the avatar placeholder, the close cross.
    std::shared_ptr<Texture> medalOne, medalTwo, medalThree, silhouette, cross;

    static ScreenIcons Paint();
};

// The marks of the two power-ups: a shield for the armour, a bolt for the auto-breaker.
struct PickUpIcons {
    std::shared_ptr<Texture> shield, bolt;

    static PickUpIcons Paint();
};
