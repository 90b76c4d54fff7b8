// The finish line on the track (a chequered band with a glow and its "FinishLine"
// trigger) and the level-up burst on the camera holder, with the LevelUpViewManager on
// the game manager that brings them out.
#pragma once

#include "scene/GameScreens.h"

class Scene;
class Transform;
struct ScreenIcons;

void BuildFinishLine(Scene& scene, const ScreenLinks& links, const ScreenIcons& icons, GameScreens& out);
