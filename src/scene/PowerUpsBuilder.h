// The power-ups: the generator on the game manager with the armour and auto-breaker
// templates, and the BoosterCollector on the head that turns a pick-up into its booster.
#pragma once

struct GameSceneTuning;
struct TrackLinks;

#include <memory>

class Texture;

void BuildPowerUps(const GameSceneTuning& tuning, const TrackLinks& links, const std::shared_ptr<Texture>& badge);
