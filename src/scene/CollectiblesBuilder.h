// The collectibles on the game manager (their pool template: a ball on a pulsing base
// with its number), the burst left where one is eaten, and the "+N" fliers for points
// won from blocks, perfect transitions and collectibles.
#pragma once

struct GameSceneTuning;
struct TrackLinks;

void BuildCollectibles(const GameSceneTuning& tuning, const TrackLinks& links);
