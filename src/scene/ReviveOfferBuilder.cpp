/*
 * Builds two full-screen layers under the root, the revive offer and the countdown, and binds both
 * to the second-chance manager. Each layer is built active and switched off once it is complete,
 * so neither shows until other code activates it. The popup is handed the images and the skip
 * button made here, and its own methods are subscribed to the button clicks. The ads manager is
 * read from out, so it has to be set there before this call; the two finished popups are written
 * back to out.
 */
#include "scene/ReviveOfferBuilder.h"

#include "ads/AdsManager.h"
#include "flow/GameState.h"
#include "flow/LevelManager.h"
#include "flow/ResetPlayer.h"
#include "flow/ScoreSystem.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "player/PlayerController.h"
#include "player/PlayerLiveCalculator.h"
#include "player/ScoreComponent.h"
#include "scene/SceneKit.h"
#include "scene/ScreenIcons.h"
#include "ui/AnimatingButton.h"
#include "ui/ButtonAnimation.h"
#include "ui/SecondChanceManager.h"
#include "ui/SecondChancePopup.h"
#include "ui/UIElementGroup.h"
#include "ui/VideoLoadingCircle.h"
#include "ui/WaitForBeginPopup.h"

using namespace kit;

void BuildReviveOffer(Scene& scene, const ScreenLinks& links, Transform& root, const ScreenIcons& icons, GameScreens& out) {
    RectTransform& screen = Full(scene, "SecondChancePopup", root);
    // The dimming layer takes presses, so a tap beside the card ends here and does not reach the
    // game below.
    Fill(screen, Color{DEEP.r, DEEP.g, DEEP.b, 0.65f}, 0.0f, true);
    auto& popup = screen.gameObject().AddComponent<SecondChancePopup>();
    RectTransform& card = Card(scene, "Card", screen.transform(), {0.5f, 0.5f}, {0, 60}, {860, 900});
    // The group sits on the card, not on the screen, so only the card grows from 0.85 to full size
    // while the dimming layer keeps its extent.
    popup.uiElementGroup = &Group(card.gameObject(), 0.3f, 0.2f, Vector3(0.85f, 0.85f, 1.0f));
    Transform& c = card.transform();
    Fill(Rect(scene, "Accent", c, {0.5f, 1}, {0, -40}, {200, 10}), GREEN, PILL);
    Text(scene, "Title", c, "<b>CONTINUE?</b>", {0.5f, 1}, {0, -150}, 820, 110, INK);
    Text(scene, "Subtitle", c, "watch a video to keep your snake", {0.5f, 1}, {0, -260}, 820, 40, MUTED);

    RectTransform& watch = Rect(scene, "WatchButton", c, {0.5f, 0.5f}, {0, -20}, {600, 180});
    Fill(watch, TRACK, PILL, true);
    watch.gameObject().AddComponent<AnimatingButton>().onClick.Subscribe(&popup, &SecondChancePopup::WatchVideoClicked);
    watch.gameObject().AddComponent<ButtonAnimation>().newScale = 0.95f;
    RectTransform& fillRect = Full(scene, "Fill", watch.transform());
    popup.buttonImage = &Fill(fillRect, GREEN, PILL);
    popup.videoImage = &Picture(scene, "VideoIcon", watch.transform(), {0, 0.5f}, {110, 0}, 110, icons.play, DEEP);
    // The ring has the same anchor and position as the play icon, so one can replace the other
    // without the caption moving.
    UiImage& loading = Picture(scene, "LoadingIcon", watch.transform(), {0, 0.5f}, {110, 0}, 96, icons.ring, INK);
    loading.gameObject().AddComponent<VideoLoadingCircle>();
    popup.loadingImage = &loading;
    Text(scene, "Caption", watch.transform(), "<b>REVIVE</b>", {0.5f, 0.5f}, {50, 0}, 400, 70, INK);

    // A fixed caption: nothing here ties the 4 to the number of segments really given, so the two
    // have to be changed together.
    Text(scene, "Reward", c, "+4 segments", {0.5f, 0.5f}, {0, -170}, 820, 40, YELLOW);
    // The plate has zero alpha and cannot be seen, yet it still takes presses over the whole 420
    // by 110 area.
    AnimatingButton& skip = PillButton(scene, "SkipButton", c, {0.5f, 0}, {0, 110}, {420, 110}, Color{0, 0, 0, 0}, "NO THANKS", 44, MUTED);
    skip.onClick.Subscribe(&popup, &SecondChancePopup::BackClicked);
    skip.gameObject().SetActive(false);
    popup.skipBtn = &skip.gameObject();
    popup.adsManager = out.adsManager;
    popup.duration = 5.0f;
    screen.gameObject().SetActive(false);
    out.secondChancePopup = &popup;

    RectTransform& wait = Full(scene, "WaitForBeginPopup", root);
    // Unlike the offer's layer, this one leaves takesPresses false, so it does not catch taps
    // during the countdown.
    Fill(wait, Color{DEEP.r, DEEP.g, DEEP.b, 0.35f});
    Text(scene, "Caption", wait.transform(), "GET READY", {0.5f, 0.5f}, {0, 330}, 1000, 60, MUTED);
    auto& countdown = wait.gameObject().AddComponent<WaitForBeginPopup>();
    countdown.countDownText = &Text(scene, "Count", wait.transform(), "3", {0.5f, 0.5f}, {0, 40}, 1000, 420, INK);
    wait.gameObject().SetActive(false);
    out.waitForBeginPopup = &countdown;

    // The manager already exists and only has its references filled in here, after both popups are
    // built. The objects behind links must live as long as it uses them.
    SecondChanceManager& manager = links.secondChance;
    manager.gameState = &links.gameState;
    manager.secondChancePopup = &popup;
    manager.waitForBeginPopup = &countdown;
    manager.playerScoreComponent = &links.headScore;
    manager.playerController = &links.controller;
    manager.playerLiveCalculator = &links.live;
    manager.resetPlayer = &links.reset;
    manager._adsManager = out.adsManager;
    manager.scoreSystem = &links.scoreSystem;
    manager.levelManager = &links.levelManager;
}
