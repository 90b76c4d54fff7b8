// The game-over screen: the completion line with its one-time hint, the run's score
// and the best, the top-ten celebration line and burst, the continue control and the
// menu buttons. The login invitation it opens is built apart (LoginInvitationBuilder).
#pragma once

#include "scene/GameScreens.h"

class Scene;
class Transform;
struct ScreenIcons;

GameOverPopup& BuildGameOverScreen(Scene& scene, const ScreenLinks& links, Transform& root, const ScreenIcons& icons, GameScreens& out);
