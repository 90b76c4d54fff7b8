// The icons the screens show, painted once while the scene is built: white on
// transparent, tinted by the image colour that shows them. Shared by the builders of
// the screens (through the ScreenLinks they are handed) for the scene's lifetime.
#pragma once

#include <memory>

class Texture;

struct ScreenIcons {
    std::shared_ptr<Texture> soundOn, soundOff, vibrationOn, vibrationOff, crown, star, flag, play, ring, soft;

    static ScreenIcons Paint();
};
