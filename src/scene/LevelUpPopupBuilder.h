// The level-up popup: "LEVEL n COMPLETED" with the continue button, shown by the
// progress bar at the freeze of the level-up and bound to its continue handler.
#pragma once

#include "scene/GameScreens.h"

class Scene;
class Transform;
struct ScreenIcons;

void BuildLevelUpPopup(Scene& scene, LevelProgress& progress, Transform& root);
