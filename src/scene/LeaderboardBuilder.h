// The leaderboard screen: a full-screen panel with the "TOP 10" title, the scrolling list
// of person rows (medals, round avatars, name, country, score, level), its loading and
// error states, a close button and the back key; the picture loader it uses; and the
// start screen's TOP button, switched on to open it.
#pragma once

class Scene;
class Transform;
struct GameScreens;
struct ScreenIcons;

void BuildLeaderboard(Scene& scene, Transform& root, const ScreenIcons& icons, GameScreens& out);
