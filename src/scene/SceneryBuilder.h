// The scenery around the play ("TrackScenery"): the floor that takes a new colour at
// each level-up, the translucent centre strip over it and the rows of posts along both
// edges, kept in view of the camera holder by TrackScenery.
#pragma once

struct GameSceneTuning;
class GameObject;
class Scene;

// Returns the floor ("Floor", with its SpriteRenderer); the track gives it its colour changer.
GameObject& BuildScenery(Scene& scene, const GameSceneTuning& tuning, GameObject& holder);
