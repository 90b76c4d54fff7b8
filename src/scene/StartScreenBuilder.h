// The start screen: the title, the best score, the pulsing "TAP TO PLAY" and the menu
// (the sound and vibration toggles, the buttons whose screens come later, the login
// hints). Its first tap starts the run through the head controller.
#pragma once

#include "scene/GameScreens.h"

class Scene;
class Transform;
struct ScreenIcons;

RestartPopup& BuildStartScreen(Scene& scene, const ScreenLinks& links, Transform& root, const ScreenIcons& icons, GameScreens& out);
