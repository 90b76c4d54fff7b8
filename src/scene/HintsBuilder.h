// The visuals of the one-time in-play hints (the block's cost, eating balls, the red
// line) with their dimming layer; the hint manager places and shows them.
#pragma once

#include "scene/GameScreens.h"

class Scene;
class Transform;
struct ScreenIcons;

void BuildHints(Scene& scene, const ScreenLinks& links, Transform& root, const ScreenIcons& icons);
