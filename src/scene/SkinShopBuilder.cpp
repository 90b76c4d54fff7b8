/*
 * Builds the skin shop and everything attached to it: the badge on the start screen, the grid of
 * skins, the two challenge popups, the unlock notice and the component that dresses the player.
 * BuildSkinShop is the way in; the builders above it each make one panel and return its component,
 * which BuildSkinShop then links to the others by pointer. A tap on a grid entry goes to that
 * entry's challenge component, and the entries share one pair of popups and one selection frame.
 * The screens' record is both input and output: the button and managers are taken from it, and the
 * finished shop is stored in it.
 */
#include "scene/SkinShopBuilder.h"

#include <string>

#include "flow/ResetPlayer.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiAnimator.h"
#include "platform/ui/UiImage.h"
#include "player/PlayerController.h"
#include "progression/ChallengeCompletedPopup.h"
#include "progression/ChallengeItemComponent.h"
#include "progression/ChallengeProgressPopup.h"
#include "progression/ChangeSkin.h"
#include "progression/CompletedLevelsChallengeProgress.h"
#include "progression/MenuConfig.h"
#include "progression/NewSkinAnimationController.h"
#include "progression/PlayedGamesChallengeProgress.h"
#include "progression/SessionScoreBasedChallenge.h"
#include "progression/SkinSelectorAnimation.h"
#include "progression/SkinsPopup.h"
#include "progression/UnlockSkinByAd.h"
#include "ads/AdsManager.h"
#include "ui/SoundManager.h"
#include "ui/UIElementGroup.h"
#include "scene/GameScreens.h"
#include "scene/SceneKit.h"
#include "scene/ScreenIcons.h"
#include "scene/SkinCatalogue.h"
#include "ui/AnimatingButton.h"
#include "flow/SessionScoreManager.h"
#include "ui/VideoLoadingCircle.h"

using namespace kit;

namespace {

// Four columns of 225 make a grid 900 wide inside the card's 1000. The grid starts 260 below the
// card's top, so four rows end at 260 + 4 * 265 = 1320, above the DONE button, whose upper edge
// lies at 1390. Check these sums when changing a size or adding skins: 16 fill the four rows.
constexpr int COLUMNS = 4;
constexpr float CELL_WIDTH = 225.0f;
constexpr float CELL_HEIGHT = 265.0f;
// Leaves 45 of the cell's width as a gap between neighbours, and room below the icon for the
// skin's name.
constexpr float ICON_SIZE = 180.0f;
constexpr Vector2 CARD_SIZE{1000, 1560};

// One popup serves all the skins, so its icon, description and count start empty or as
// placeholders. UnlockSkinByAd is put on the same object as the popup; BuildSkinShop relies on
// that to find it.
ChallengeProgressPopup& BuildProgressPopup(Scene& scene, Transform& root, const ScreenIcons& icons, AdsManager* ads) {
    RectTransform& screen = Full(scene, "ChallengeProgressPopup", root);
    Fill(screen, WithAlpha(DEEP, 0.6f), 0.0f, true);
    auto& popup = screen.gameObject().AddComponent<ChallengeProgressPopup>();
    RectTransform& card = Card(scene, "Card", screen.transform(), {0.5f, 0.5f}, {0, 40}, {820, 1000});
    popup._uiElementGroup = &Group(screen.gameObject(), 0.25f, 0.2f, Vector3(0.9f, 0.9f, 1.0f));
    Transform& c = card.transform();
    Fill(Rect(scene, "Accent", c, {0.5f, 1}, {0, -40}, {200, 10}), BLUE, PILL);
    Text(scene, "Title", c, "<b>LOCKED</b>", {0.5f, 1}, {0, -120}, 760, 70, INK);
    popup._challengeIconImage = &Picture(scene, "Icon", c, {0.5f, 1}, {0, -330}, 280, nullptr, Color::White());
    popup._challengeDescription = &Text(scene, "Description", c, "", {0.5f, 0.5f}, {0, -20}, 720, 46, MUTED);

    // The counter as a bar; it shows progress and takes no presses.
    RectTransform& bar = Rect(scene, "Progress", c, {0.5f, 0.5f}, {0, -120}, {600, 34});
    Fill(bar, TRACK, PILL);
    auto& slider = bar.gameObject().AddComponent<Slider>();
    // The fill is as wide as the whole bar and tied to its left end; how much of it shows is set
    // by fillAmount, not by its size.
    UiImage& fill = Fill(Rect(scene, "Fill", bar.transform(), {0, 0.5f}, {0, 0}, {600, 34}, {0, 0.5f}), YELLOW, PILL);
    // Set by hand because the handler below runs on a change of value, and none has happened yet.
    fill.fillAmount = 0.0f;
    // The slider's value is passed on unscaled, so 0.5 shows half the bar. The capture refers to
    // the image itself, not to a local of this function; the image is a child of the bar and has
    // to live as long as the slider can call this.
    slider.onValueChanged.Subscribe([&fill](float v) { fill.fillAmount = v; });
    popup._challengeProgress = &slider;
    popup._challengeProgressText = &Text(scene, "ProgressText", c, "0/0", {0.5f, 0.5f}, {0, -190}, 600, 44, YELLOW);

    // Watch a video instead: a pill with the video icon (or a loading ring) and "X  2".
    auto& unlock = screen.gameObject().AddComponent<UnlockSkinByAd>();
    // The pill's own caption stays empty: the text is the separate Count label, set 40 to the
    // right of the middle to leave room for the icon.
    AnimatingButton& watch = PillButton(scene, "WatchAdButton", c, {0.5f, 0}, {0, 195}, {520, 120}, GREEN, "", 44, DEEP);
    watch.onClick.Subscribe(&unlock, &UnlockSkinByAd::OnWatchAdButtonClick);
    unlock.watchAdButton = &watch;
    unlock.watchAdImage = &Picture(scene, "VideoIcon", watch.transform(), {0, 0.5f}, {90, 0}, 80, icons.play, DEEP);
    // Placed on the same spot as the video icon, so that one can take the other's place without
    // moving the text.
    UiImage& loading = Picture(scene, "LoadingIcon", watch.transform(), {0, 0.5f}, {90, 0}, 72, icons.ring, DEEP);
    loading.gameObject().AddComponent<VideoLoadingCircle>();
    unlock.loadingImage = &loading;
    unlock.watchAdText = &Text(scene, "Count", watch.transform(), "", {0.5f, 0.5f}, {40, 0}, 360, 52, DEEP);
    unlock.adsManager = ads;
    // The popup and the unlocker sit on the same object, but the unlocker gets its link to the
    // popup here.
    unlock.challengeProgressPopup = &popup;

    // Zero alpha leaves the pill itself invisible, so the button shows as plain text beneath the
    // green one.
    AnimatingButton& close = PillButton(scene, "CloseButton", c, {0.5f, 0}, {0, 70}, {360, 90}, Color{0, 0, 0, 0}, "CLOSE", 42, MUTED);
    close.onClick.Subscribe(&popup, &ChallengeProgressPopup::OnCloseChallengeProgressPopup);
    // Switched off last, once the parts are made and linked; the popup is meant to stay hidden
    // until something opens it.
    screen.gameObject().SetActive(false);
    return popup;
}

// The shop is not known here, so the caller has to set _skinsPopup on the result. The player
// controller comes from the links and is held by address.
ChallengeCompletedPopup& BuildCompletedPopup(Scene& scene, const ScreenLinks& links, Transform& root) {
    RectTransform& screen = Full(scene, "ChallengeCompletedPopup", root);
    Fill(screen, WithAlpha(DEEP, 0.7f), 0.0f, true);
    auto& popup = screen.gameObject().AddComponent<ChallengeCompletedPopup>();
    RectTransform& card = Card(scene, "Card", screen.transform(), {0.5f, 0.5f}, {0, 40}, {820, 980});
    popup._uiElementGroup = &Group(screen.gameObject(), 0.3f, 0.2f, Vector3(0.8f, 0.8f, 1.0f));
    Transform& c = card.transform();
    Fill(Rect(scene, "Accent", c, {0.5f, 1}, {0, -40}, {200, 10}), YELLOW, PILL);
    Text(scene, "Title", c, "<b>NEW SKIN!</b>", {0.5f, 1}, {0, -130}, 760, 96, YELLOW);
    // Shares the icon's centre and measures 380 against its 320, so a faint ring 30 wide shows
    // around it.
    Fill(Rect(scene, "Glow", c, {0.5f, 1}, {0, -400}, {380, 380}), WithAlpha(YELLOW, 0.14f), PILL);
    popup._challengeIconImage = &Picture(scene, "Icon", c, {0.5f, 1}, {0, -400}, 320, nullptr, Color::White());
    popup._challengeDescription = &Text(scene, "Description", c, "", {0.5f, 0.5f}, {0, -150}, 720, 44, MUTED);
    AnimatingButton& ok = PillButton(scene, "OkButton", c, {0.5f, 0}, {0, 130}, {440, 130}, GREEN, "<b>NICE!</b>", 56, DEEP);
    ok.onClick.Subscribe(&popup, &ChallengeCompletedPopup::OnOkButtonClick);
    popup.playerController = &links.controller;
    screen.gameObject().SetActive(false);
    return popup;
}

// "NEW SKIN" sliding down from the top while the run goes on.
NewSkinAnimationController& BuildUnlockNotice(Scene& scene, const ScreenLinks& links, Transform& root) {
    // Anchored to the top edge with its centre 160 above it: at a height of 150 the lower edge is
    // still 85 outside the screen, which hides the notice at rest.
    RectTransform& notice = Rect(scene, "NewSkinNotice", root, {0.5f, 1}, {0, 160}, {620, 150});
    Fill(notice, WithAlpha(CARD, 0.95f), PILL);
    auto& controller = notice.gameObject().AddComponent<NewSkinAnimationController>();
    controller._skinIcon = &Picture(scene, "Icon", notice.transform(), {0, 0.5f}, {85, 0}, 130, nullptr, Color::White());
    Text(scene, "Caption", notice.transform(), "<b>NEW SKIN UNLOCKED</b>", {0.5f, 0.5f}, {60, 0}, 440, 40, YELLOW);
    controller._soundManager = &links.sound;
    auto& animator = notice.gameObject().AddComponent<UiAnimator>();
    // The clip's length equals the last key of both tracks below. Change all three together, or
    // the notice may be cut off before it has left.
    animator.AddClip(NewSkinAnimationController::ACTIVATE_TRIGGER, 2.6f);
    // In from above, a moment to read it, back out; it fades in and out as it goes.
    animator.AddTrack(NewSkinAnimationController::ACTIVATE_TRIGGER, UiAnimator::Property::PositionY,
                      FloatCurve({{0.0f, 0.0f}, {0.35f, -580.0f}, {2.2f, -580.0f}, {2.6f, 0.0f}}));
    // Fully visible at 0.3, just before the slide ends at 0.35; it begins to fade at 2.2, when the
    // slide back starts. That leaves 1.85 seconds standing still to be read.
    animator.AddTrack(NewSkinAnimationController::ACTIVATE_TRIGGER, UiAnimator::Property::Alpha,
                      FloatCurve({{0.0f, 0.0f}, {0.3f, 1.0f}, {2.2f, 1.0f}, {2.6f, 0.0f}}));
    controller._animator = &animator;
    return controller;
}

}  // namespace

// Needs skinsButton, adsManager and sessionScoreManager already set in out: their pointers are
// read during the build, and a later change to out would not reach the components. The player's
// head must exist by now as well, since it is looked up near the end.
void BuildSkinShop(Scene& scene, const ScreenLinks& links, Transform& root, const ScreenIcons& icons,
                   const SkinCatalogue& skins, GameScreens& out) {
    // The badge on the start screen's skins button.
    auto& menu = out.skinsButton->AddComponent<MenuConfig>();
    // Hung on the button's upper right corner and moved 20 inwards both ways, so the 56 wide badge
    // overlaps the corner. MenuConfig keeps the pointer to it.
    RectTransform& badge = Rect(scene, "NewSkinBadge", out.skinsButton->transform(), {1, 1}, {-20, -20}, {56, 56});
    Fill(badge, RED, PILL);
    Text(scene, "Mark", badge.transform(), "<b>!</b>", {0.5f, 0.5f}, {0, 0}, 56, 40, INK);
    badge.gameObject().SetActive(false);
    menu._exclamationMark = &badge.gameObject();

    // The shop: active at load so that every entry starts, hidden on its first frame.
    RectTransform& screen = Full(scene, "SkinsPopup", root);
    Fill(screen, WithAlpha(DEEP, 0.75f), 0.0f, true);
    auto& shop = screen.gameObject().AddComponent<SkinsPopup>();
    RectTransform& card = Card(scene, "Card", screen.transform(), {0.5f, 0.5f}, {0, 0}, CARD_SIZE, 0.97f);
    shop._uiElementGroup = &Group(screen.gameObject(), 0.25f, 0.2f, Vector3(0.92f, 0.92f, 1.0f));
    shop._menuConfig = &menu;
    Transform& c = card.transform();
    Fill(Rect(scene, "Accent", c, {0.5f, 1}, {0, -40}, {200, 10}), YELLOW, PILL);
    Text(scene, "Title", c, "<b>SKINS</b>", {0.5f, 1}, {0, -120}, 900, 90, INK);
    Text(scene, "Subtitle", c, "tap a skin to wear it, or to see how to win it", {0.5f, 1}, {0, -200}, 900, 36, MUTED);

    // Both popups are put beside the shop's screen under the root, not inside it, so hiding the
    // shop does not hide them too.
    ChallengeProgressPopup& progress = BuildProgressPopup(scene, root, icons, out.adsManager);
    ChallengeCompletedPopup& completed = BuildCompletedPopup(scene, links, root);
    // The shop and the completed popup point at each other, which is possible only here, where
    // both exist.
    completed._skinsPopup = &shop;
    shop._challengeCompletedPopup = &completed;

    // The selection frame, moved under the selected entry's placeholder.
    RectTransform& frame = Rect(scene, "SkinSelector", c, {0.5f, 0.5f}, {0, 0}, {ICON_SIZE + 34, ICON_SIZE + 34});
    Fill(frame, WithAlpha(YELLOW, 0.3f), 48.0f);
    auto& selector = frame.gameObject().AddComponent<SkinSelectorAnimation>();
    selector.scale = Vector3(1.08f, 1.08f, 1.0f);
    selector.duration = 0.45f;
    shop._skinSelector = &selector;

    const auto& entries = skins.entries();
    // Rounds up: 8 skins give 11 / 4 = 2 rows, 9 give 12 / 4 = 3.
    const int rows = (static_cast<int>(entries.size()) + COLUMNS - 1) / COLUMNS;
    // The position is that of the grid's centre, so half its height is added to keep the top edge
    // at 260 whatever the number of rows. Three rows are 795 high and centred at -657.5.
    RectTransform& grid = Rect(scene, "Entries", c, {0.5f, 1}, {0, -260 - rows * CELL_HEIGHT * 0.5f},
                               {COLUMNS * CELL_WIDTH, rows * CELL_HEIGHT});
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const SkinCatalogue::Entry& skin = entries[i];
        // Fills row by row from the left: i = 5 is column 1, row 1, with its centre at (337.5,
        // -397.5) from the grid's upper left corner.
        const int col = static_cast<int>(i) % COLUMNS, row = static_cast<int>(i) / COLUMNS;
        const std::string id = std::to_string(skin.item.id);
        RectTransform& cell = Rect(scene, ("Cell" + id).c_str(), grid.transform(), {0, 1},
                                   {(col + 0.5f) * CELL_WIDTH, -(row + 0.5f) * CELL_HEIGHT}, {CELL_WIDTH, CELL_HEIGHT});
        // A tiny anchor at exactly the entry's position, so that the selection frame placed on it
        // is centred on the icon.
        Rect(scene, "SelectorPlaceholder", cell.transform(), {0.5f, 1}, {0, -ICON_SIZE * 0.5f - 10}, {1, 1});
        // The object's name is the bare id, such as "3", while the cell around it is "Cell3". Keep
        // it so: the entry's name is its skin's id.
        RectTransform& entry = Rect(scene, id.c_str(), cell.transform(), {0.5f, 1}, {0, -ICON_SIZE * 0.5f - 10},
                                    {ICON_SIZE, ICON_SIZE});
        UiImage& icon = Fill(entry, Color::White(), 36.0f, true);
        icon.sprite = skin.item.challengeIcon;
        entry.gameObject().AddComponent<ChallengeItemComponent>().challengeItem = skin.item;
        // The component's type depends on the kind, but the wiring after the switch needs just the
        // base class.
        AbstractChallengeProgress* challenge = nullptr;
        // Each kind must set challenge, because the lines below use it without a test. There is no
        // default case, so a new kind needs its own.
        switch (skin.kind) {
            case SkinCatalogue::ChallengeKind::PlayedGames:
            case SkinCatalogue::ChallengeKind::Videos:  // its goal is never reached
                challenge = &entry.gameObject().AddComponent<PlayedGamesChallengeProgress>();
                break;
            case SkinCatalogue::ChallengeKind::CompletedLevels:
                challenge = &entry.gameObject().AddComponent<CompletedLevelsChallengeProgress>();
                break;
            case SkinCatalogue::ChallengeKind::SessionScore: {
                auto& score = entry.gameObject().AddComponent<SessionScoreBasedChallenge>();
                score.sessionScoreManager = out.sessionScoreManager;
                challenge = &score;
                break;
            }
        }
        // Subscribed through the base class, so a tap is handled the same way whatever counter the
        // skin follows.
        entry.gameObject().AddComponent<Button>().onClick.Subscribe(challenge, &AbstractChallengeProgress::OnRequestChallengeProgress);
        challenge->_challengeProgressPopup = &progress;
        challenge->_challengeCompletedPopup = &completed;
        // Found through the progress popup's object, where BuildProgressPopup added it; moving it
        // to another object would leave this pointer null.
        challenge->_unlockSkinByAd = progress.gameObject().GetComponent<UnlockSkinByAd>();
        challenge->_selectedSkinImage = &selector;
        challenge->_icon = &icon;
        RectTransform& mark = Rect(scene, "NewSkinMark", entry.transform(), {1, 1}, {-14, -14}, {86, 44});
        Fill(mark, RED, PILL);
        Text(scene, "Caption", mark.transform(), "<b>NEW</b>", {0.5f, 0.5f}, {0, 0}, 86, 26, INK);
        mark.gameObject().SetActive(false);
        // Handed over switched off; the challenge component holds the pointer through which it can
        // be shown.
        challenge->_newSkinMark = &mark.gameObject();
        // Belongs to the cell and not to the entry, so it lies outside the 180 square that takes
        // the tap.
        Text(scene, "Name", cell.transform(), skin.item.name.c_str(), {0.5f, 0}, {0, 30}, CELL_WIDTH, 28, INK);
    }

    AnimatingButton& close = PillButton(scene, "CloseButton", c, {0.5f, 0}, {0, 110}, {420, 120}, BLUE, "<b>DONE</b>", 52, DEEP);
    close.onClick.Subscribe(&shop, &SkinsPopup::OnHidePopup);
    // The button must already carry an AnimatingButton, as the result is used without a test.
    // Opening is connected only now that the shop has its entries and popups.
    out.skinsButton->GetComponent<AnimatingButton>()->onClick.Subscribe(&shop, &SkinsPopup::OnShowPopup);
    out.skinsButton->SetActive(true);

    NewSkinAnimationController& notice = BuildUnlockNotice(scene, links, root);
    // The notice and the shop share one MenuConfig, and with it the one badge on the start screen.
    notice._menuConfig = &menu;

    // The snake wears the selection; the next game after a game over announces the skins
    // won in the last run.
    GameObject& player = links.controller.gameObject();
    auto& change = player.AddComponent<ChangeSkin>();
    // Looks through direct children only, not deeper; if several carry the tag, the last one is
    // kept.
    for (int i = 0; i < player.transform().childCount(); ++i) {
        GameObject& child = player.transform().GetChild(i)->gameObject();
        if (child.tag == "PlayerChainHead") change._playerHead = &child;
    }
    links.reset.ShowAvailableNewSkinEvent.Subscribe(&shop, &SkinsPopup::ShowAvailableNewSkin);
    out.skinsPopup = &shop;
}
