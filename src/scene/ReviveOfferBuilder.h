// The second-chance offer (watch a video to revive, with its draining button and skip
// control) and the 3-2-1 countdown before play resumes, bound to the second-chance
// manager.
#pragma once

#include "scene/GameScreens.h"

class Scene;
class Transform;
struct ScreenIcons;

void BuildReviveOffer(Scene& scene, const ScreenLinks& links, Transform& root, const ScreenIcons& icons, GameScreens& out);
