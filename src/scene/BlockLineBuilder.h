// The block line on the game manager: the BlockGenerator with its block template and
// colours, the destruction wave, the explosions of destroyed blocks and the perfect
// transition's sparks and points.
#pragma once

struct GameSceneTuning;
struct TrackLinks;

#include <memory>

class Texture;

void BuildBlockLine(const GameSceneTuning& tuning, const TrackLinks& links, const std::shared_ptr<Texture>& glow);
