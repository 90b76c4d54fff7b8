#include "scene/ScorePanelBuilder.h"

#include "flow/GameState.h"
#include "flow/SessionScoreManager.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "scene/SceneKit.h"
#include "scene/ScreenIcons.h"
#include "ui/SessionScorePanel.h"
#include "ui/UIElementGroup.h"

using namespace kit;

void BuildScorePanel(Scene& scene, const ScreenLinks& links, Transform& root, const ScreenIcons& icons, GameScreens& out) {
    RectTransform& panel = Rect(scene, "SessionScorePanel", root, {0.5f, 1}, {0, -300}, {600, 180});
    auto& group = Group(panel.gameObject(), 0.25f, 0.15f);
    Transform& p = panel.transform();
    Label& score = Text(scene, "Score", p, "0", {0.5f, 0.5f}, {0, 0}, 600, 140, INK);
    RectTransform& best = Rect(scene, "BestIcon", p, {0.5f, 0.5f}, {230, 30}, {130, 56});
    Fill(best, YELLOW, PILL);
    Picture(scene, "Crown", best.transform(), {0, 0.5f}, {30, 2}, 44, icons.crown, DEEP);
    Text(scene, "Caption", best.transform(), "<b>BEST</b>", {1, 0.5f}, {-42, 0}, 80, 28, DEEP);
    best.gameObject().SetActive(false);
    auto& component = panel.gameObject().AddComponent<SessionScorePanel>();
    component._uiElementGroup = &group;
    component._sessionScoreManager = out.sessionScoreManager;
    component._regularScoreIcon = &best.gameObject();
    component._gameState = &links.gameState;
    component._scoreText = &score;
    out.scorePanel = &component;
}
