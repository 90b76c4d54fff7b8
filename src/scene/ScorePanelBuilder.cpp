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
    // The run's score sits above the progress bar, on a plate of its own, so it never
    // lies on the block line's numbers whatever it reaches.
    RectTransform& panel = Rect(scene, "SessionScorePanel", root, {0.5f, 1}, {0, -74}, {360, 116});
    // The panel hides at once at load; its content starts off so that hide shows nothing.
    RectTransform& content = Full(scene, "Content", panel.transform());
    auto& group = Group(content.gameObject(), 0.25f, 0.15f);
    Fill(content, WithAlpha(DEEP, 0.9f), PILL);
    Transform& p = content.transform();
    Label& score = Text(scene, "Score", p, "0", {0.5f, 0.5f}, {0, 0}, 360, 88, INK);
    RectTransform& best = Rect(scene, "BestIcon", p, {1, 0.5f}, {90, 0}, {130, 56});
    Fill(best, YELLOW, PILL);
    Picture(scene, "Crown", best.transform(), {0, 0.5f}, {30, 2}, 44, icons.crown, DEEP);
    Text(scene, "Caption", best.transform(), "<b>BEST</b>", {1, 0.5f}, {-42, 0}, 80, 28, DEEP);
    best.gameObject().SetActive(false);
    content.gameObject().SetActive(false);
    auto& component = panel.gameObject().AddComponent<SessionScorePanel>();
    component._uiElementGroup = &group;
    component._sessionScoreManager = out.sessionScoreManager;
    component._regularScoreIcon = &best.gameObject();
    component._gameState = &links.gameState;
    component._scoreText = &score;
    out.scorePanel = &component;
}
