// Assembly of the one game scene: its objects with their names and tags, their
// components and the references between them, as a scene file would set them, with the
// tuning values from assets/scene.json: it composes one builder per object family and
// screen (the *Builder files beside it) and links their references.
#pragma once

#include <string>

#include "scene/GameSceneTuning.h"

class Scene;

// Builds the scene's objects before load. False with the problems in error.
bool BuildGameScene(Scene& scene, std::string& error);
// The same with tuning already read (tests change it first).
void BuildGameScene(Scene& scene, const GameSceneTuning& tuning);
