// The in-play score panel: the run's score with the "BEST" mark while the run holds the
// best score, shown while a run is on.
#pragma once

#include "scene/GameScreens.h"

class Scene;
class Transform;
struct ScreenIcons;

void BuildScorePanel(Scene& scene, const ScreenLinks& links, Transform& root, const ScreenIcons& icons, GameScreens& out);
