// The icons the screens and the pick-ups show: white on transparent, tinted by what shows
// them (the leaderboard's medals excepted: gold, silver and bronze, shown untinted). Painted
// once for the scene's build, on a worker when the start-up prefetches them; the builders
// hold them for the scene's lifetime.
#pragma once

#include <memory>

class Texture;

struct ScreenIcons {
    std::shared_ptr<Texture> soundOn, soundOff, vibrationOn, vibrationOff, crown, star, flag, play, ring, soft;
    // The leaderboard: medals for places 1 to 3, the avatar placeholder, the close cross.
    std::shared_ptr<Texture> medalOne, medalTwo, medalThree, silhouette, cross;

    // Takes what Prefetch painted if there is one (waiting for it), otherwise paints.
    static ScreenIcons Paint();
    // Paints on a worker thread, for the next Paint: the same pixels, off the main thread
    // while the window opens.
    static void Prefetch();

private:
    static ScreenIcons PaintNow();
};

// The marks of the two power-ups: a shield for the armour, a bolt for the auto-breaker.
struct PickUpIcons {
    std::shared_ptr<Texture> shield, bolt;

    static PickUpIcons Paint();  // as ScreenIcons::Paint
    static void Prefetch();

private:
    static PickUpIcons PaintNow();
};
