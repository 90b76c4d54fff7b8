// The level progress bar at the top of the play: the bar with its fill, the level
// numbers at its ends and the best-score flag. Its object is made apart from the screens
// (CreateLevelProgress) so it stands where the scene needs it in the component order.
#pragma once

#include "scene/GameScreens.h"

class Scene;
class Transform;
struct ScreenIcons;

// The progress bar's object (tag "LevelProgress", with its Slider and LevelProgress);
// BuildProgressBar puts it on the canvas and lays it out.
LevelProgress& CreateLevelProgress(Scene& scene);

void BuildProgressBar(Scene& scene, const ScreenLinks& links, Transform& root, const ScreenIcons& icons);
