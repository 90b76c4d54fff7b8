// The showcase scene (pelmora --showcase): every rendering primitive in one
// deliberate-looking frame of the game's track: a camera on its holder, the lanes, a
// line of numbered blocks on a shared material (one with its own), a snake of spheres,
// numbered pick-ups, cylinder obstacles, sprites with alpha, particle bursts, debug
// lines and a background. Also the load the renderer's frame budget is measured on.
#pragma once

#include <string>

class Scene;

// Builds the objects into a scene that is not loaded yet. Always succeeds (the
// signature matches the run modes' scene builders).
bool BuildShowcase(Scene& scene, std::string& error);
