// The obstacles: the lane warning with its icon on the camera holder, the obstacle
// generator on the game manager with the obstacle template, and the marker that
// announces each obstacle from the top of the view.
#pragma once

struct GameSceneTuning;
struct TrackLinks;
class Scene;

void BuildObstacles(Scene& scene, const GameSceneTuning& tuning, const TrackLinks& links);
