/*
 * Assembles the screen shown when a run ends and hands its parts to the popup component that fills
 * and animates them. A tap on the background and a press of the continue button lead to the same
 * popup method. The parts that appear on certain occasions, such as the hint, the congratulation
 * and the celebration burst, are created inactive and passed to the popup by pointer. The session
 * score manager must already be in the output struct, and the finished popup is registered both
 * there and with the player reset.
 */
#include "scene/GameOverScreenBuilder.h"

#include "flow/ResetPlayer.h"
#include "flow/ScoreSystem.h"
#include "flow/SessionScoreManager.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "scene/SceneKit.h"
#include "scene/ScreenIcons.h"
#include "ui/AnimatingButton.h"
#include "ui/GameOverPopup.h"
#include "ui/KeyShortcut.h"
#include "ui/SoundManager.h"
#include "ui/UIElementGroup.h"
#include "ui/VibrationManager.h"

using namespace kit;

GameOverPopup& BuildGameOverScreen(Scene& scene, const ScreenLinks& links, Transform& root, const ScreenIcons& icons, GameScreens& out) {
    RectTransform& screen = Full(scene, "GameOverScreen", root);
    GameObject& go = screen.gameObject();
    UIElementGroup& group = Group(go, 0.3f, 0.2f);
    auto& popup = go.AddComponent<GameOverPopup>();
    Transform& s = screen.transform();
    // Anywhere on the screen goes on to the next game.
    RectTransform& area = Full(scene, "TapArea", s);
    // Made before the card and the menu so that it lies beneath them, which lets the buttons
    // created later take their own taps.
    Fill(area, Color{DEEP.r, DEEP.g, DEEP.b, 0.6f}, 0.0f, true);
    area.gameObject().AddComponent<Button>().onClick.Subscribe(&popup, &GameOverPopup::OnClick);
    area.gameObject().AddComponent<KeyShortcut>();

    RectTransform& card = Card(scene, "Card", s, {0.5f, 0.5f}, {0, 130}, {900, 940});
    Transform& c = card.transform();
    Fill(Rect(scene, "Accent", c, {0.5f, 1}, {0, -40}, {200, 10}), RED, PILL);
    Text(scene, "Title", c, "<b>GAME OVER</b>", {0.5f, 1}, {0, -140}, 860, 110, RED);
    popup._completedPercente = &Text(scene, "Completed", c, "0% COMPLETED", {0.5f, 1}, {0, -270}, 860, 56, YELLOW);
    // The one-time hint on the completion line: a frame round it and a line under it.
    RectTransform& frame = Rect(scene, "LevelScoreGuide", c, {0.5f, 1}, {0, -270}, {600, 96});
    // The frame shares the completion line's position and is created after it, so its fill has to
    // be nearly transparent to leave the text readable.
    Fill(frame, Color{YELLOW.r, YELLOW.g, YELLOW.b, 0.16f}, PILL);
    popup._levelScoreGuide = &frame.gameObject();
    Label& hint = Text(scene, "LevelScoreGuideText", c, "how far you got in this level", {0.5f, 1}, {0, -350}, 860, 34, MUTED);
    popup.scoreGuideText = &hint.gameObject();
    frame.gameObject().SetActive(false);
    hint.gameObject().SetActive(false);

    Fill(Rect(scene, "Divider", c, {0.5f, 0.5f}, {0, 20}, {700, 4}), Color{MUTED.r, MUTED.g, MUTED.b, 0.25f}, PILL);
    Text(scene, "ScoreCaption", c, "SCORE", {0.5f, 0.5f}, {0, -40}, 860, 40, MUTED);
    popup._currentScore = &Text(scene, "Score", c, "0", {0.5f, 0.5f}, {0, -150}, 860, 170, INK);
    // The row is given the popup's three fields themselves, so that it can store the two icons and
    // the score label it creates straight into them.
    BestRow(scene, c, {0.5f, 0}, {0, 170}, icons, popup._newBestScoreIcon, popup._regularBestScoreIcon, popup._bestScore);
    // The top-ten congratulation, inside the card under the best score.
    Label& rating = Text(scene, "Rating", c, "", {0.5f, 0}, {0, 60}, 860, 28, YELLOW);
    // The congratulation can be longer than one line of the card, so it wraps within its width of
    // 860.
    rating.wrap = true;
    rating.gameObject().SetActive(false);
    popup.ratingText = &rating;

    AnimatingButton& again = PillButton(scene, "Continue", s, {0.5f, 0}, {0, 420}, {660, 140}, GREEN, "<b>TAP TO CONTINUE</b>", 60, DEEP);
    // Uses the same handler as the tap area, so both ways of continuing behave alike.
    again.onClick.Subscribe(&popup, &GameOverPopup::OnClick);
    Pulse(again.gameObject(), 1.4f);

    RectTransform& menu = Full(scene, "MenuButtons", s);
    // The menu has a group of its own, apart from the one on the screen's root, so the popup can
    // show or hide these buttons separately from the rest.
    popup.menuButtons = &Group(menu.gameObject(), 0.3f, 0.2f);
    GameObject& skins = RoundButton(scene, "SkinsButton", menu.transform(), {-110, 200}, "<b>SKINS</b>");
    GameObject& top = RoundButton(scene, "LeaderboardButton", menu.transform(), {110, 200}, "<b>TOP</b>");
    skins.SetActive(false);
    top.SetActive(false);  // until the leaderboard is built
    out.gameOverLeaderboardButton = &top;

    // The top-ten celebration goes off on the track behind the screen's upper half.
    ParticleSystem& explosion = Burst(scene, "TopTenExplosion", links.holder, 3.0f, 160, 9.0f, 0.35f, 1.2f);
    // The burst is a child of the camera holder, not of this screen, so deactivating the screen
    // does not reach it and it needs its own switch.
    explosion.gameObject().SetActive(false);
    popup._explosion = &explosion;

    popup.scoreSystem = &links.scoreSystem;
    // Read at this point, so the session score manager has to be set in the output struct before
    // this builder is called; setting it there afterwards would not change the popup.
    popup._sessionScoreManager = out.sessionScoreManager;
    popup._soundManager = &links.sound;
    popup._vibrationManager = &links.vibration;
    popup._uiElementGroup = &group;

    // The reset shows and hides the screen and takes its OnClickEvent.
    links.reset.gameOverPopup = &popup;
    // The screen is switched off once all its parts are wired, and the reset keeps a pointer to
    // the popup through which it can bring the screen back.
    go.SetActive(false);
    out.gameOverPopup = &popup;
    return popup;
}
