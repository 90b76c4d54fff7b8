/*
 * Puts a half-transparent layer over the screen with one card on it, and ties both to the
 * LevelProgress passed in. That object receives the number label and the popup's group, and the
 * button's click goes back to it, so it needs no search through the scene.
 */
#include "scene/LevelUpPopupBuilder.h"

#include "flow/LevelProgress.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "scene/SceneKit.h"
#include "scene/ScreenIcons.h"
#include "ui/AnimatingButton.h"
#include "ui/KeyShortcut.h"
#include "ui/UIElementGroup.h"

using namespace kit;

void BuildLevelUpPopup(Scene& scene, LevelProgress& progress, Transform& root) {
    RectTransform& screen = Full(scene, "LevelUpPopup", root);
    Fill(screen, Color{DEEP.r, DEEP.g, DEEP.b, 0.5f}, 0.0f, true);
    UIElementGroup& group = Group(screen.gameObject(), 0.3f, 0.25f);
    RectTransform& card = Card(scene, "Card", screen.transform(), {0.5f, 0.5f}, {0, 80}, {820, 760});
    Transform& c = card.transform();
    // Anchor {0.5, 1} is the middle of the card's top edge and {0.5, 0} of its bottom edge, so
    // negative y offsets hang from the top and positive ones rise from the bottom.
    Fill(Rect(scene, "Accent", c, {0.5f, 1}, {0, -40}, {200, 10}), YELLOW, PILL);
    Text(scene, "Title", c, "LEVEL", {0.5f, 1}, {0, -140}, 760, 64, MUTED);
    progress.levelNumberText = &Text(scene, "LevelNumber", c, "1", {0.5f, 0.5f}, {0, 60}, 760, 230, YELLOW);
    Text(scene, "Completed", c, "<b>COMPLETED</b>", {0.5f, 0.5f}, {0, -120}, 760, 84, INK);
    AnimatingButton& next = PillButton(scene, "ContinueButton", c, {0.5f, 0}, {0, 130}, {520, 140}, GREEN, "<b>CONTINUE</b>", 60, DEEP);
    next.onClick.Subscribe(&progress, &LevelProgress::OnNextLevelButtonClickEditor);
    next.gameObject().AddComponent<KeyShortcut>();
    progress.levelUpPopup = &group;
    // Switched off last, once the parts are built and bound; the group stored in progress stays on
    // this inactive object.
    screen.gameObject().SetActive(false);
}
