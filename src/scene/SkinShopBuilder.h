// The skin shop and what goes with it: the shop panel with one entry per catalogue skin,
// the selection frame, the progress popup with its watch-a-video control, the
// completion popup, the in-play unlock notice, the menu badge on the skins button, and
// ChangeSkin on the snake. The shop starts active so every entry starts, then hides.
#pragma once

class Scene;
class SkinCatalogue;
class Transform;
struct GameScreens;
struct ScreenIcons;
struct ScreenLinks;

void BuildSkinShop(Scene& scene, const ScreenLinks& links, Transform& root, const ScreenIcons& icons,
                   const SkinCatalogue& skins, GameScreens& out);
