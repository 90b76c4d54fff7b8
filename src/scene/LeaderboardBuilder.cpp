/*
 * Builds the leaderboard: a menu component that opens and closes the screen, and a scroller on
 * that screen that holds the list, the loading view and the error view. Rows are not made here;
 * the scroller receives two templates, functions that fill an empty object with a person's row or
 * a blank one. The screen starts closed, and the last step connects the buttons that other
 * builders left in the shared result, so those builders must run first.
 */
#include "scene/LeaderboardBuilder.h"

#include <array>

#include "online/AsyncImageDownload.h"
#include "online/LeaderBoardMenu.h"
#include "online/LeaderBoardScroller.h"
#include "online/PersonItem.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/UiImage.h"
#include "scene/GameScreens.h"
#include "scene/SceneKit.h"
#include "scene/ScreenIcons.h"
#include "ui/AnimatingButton.h"
#include "ui/UIElementGroup.h"
#include "ui/VideoLoadingCircle.h"

using namespace kit;

namespace {

constexpr Vector2 CARD_SIZE{1000, 1640};
// Leaves 30 units of card on each side. Hung 220 below the card's top, the view ends at 1480 of
// 1640, and a 900-wide row has 20 units free on either side.
constexpr Vector2 VIEW_SIZE{940, 1260};
constexpr float ROW_WIDTH = 900.0f;
// The distance from one row to the next: with rows 184 high, neighbours are 16 units apart.
constexpr int ITEM_HEIGHT = 200;
constexpr float ROW_HEIGHT = 184.0f;  // the rest of the item height is the gap between rows
constexpr float AVATAR = 130.0f;

// One person: place on the left, then the round avatar, name over country, and score
// over level on the right. Its own row gets a yellow frame.
Template PersonRow(Scene& scene, const ScreenIcons& icons) {
    // The template is stored in the scroller and can run after this builder has returned. The
    // images are therefore copied into it, as the icon set is a local of the calling function,
    // while the scene is held by reference and must outlive the template.
    return [&scene, medals = std::array{icons.medalOne, icons.medalTwo, icons.medalThree},
            silhouette = icons.silhouette](GameObject& root) {
        root.name = "PersonItem";
        auto& rt = root.AddComponent<RectTransform>();
        rt.sizeDelta = {ROW_WIDTH, ROW_HEIGHT};
        Transform& r = root.transform();
        auto& item = root.AddComponent<PersonItem>();
        // Lies under the whole row, and the body drawn over it is 12 units smaller each way, so
        // only a rim 6 units wide shows when the mark is switched on.
        RectTransform& mark = Full(scene, "OwnRowMark", r);
        Fill(mark, WithAlpha(YELLOW, 0.9f), 44.0f);
        mark.gameObject().SetActive(false);
        item.ownRowMark = &mark.gameObject();
        RectTransform& body = Rect(scene, "Body", r, {0.5f, 0.5f}, {0, 0}, {ROW_WIDTH - 12, ROW_HEIGHT - 12});
        Fill(body, Hex(0x1f2850), 40.0f);
        Transform& b = body.transform();

        item.numberOne = medals[0];
        item.numberTwo = medals[1];
        item.numberThree = medals[2];
        // Starts without an image and shares its spot with the rank number below, so showing both
        // at once would overlap them.
        item.rakingImage = &Picture(scene, "RankImage", b, {0, 0.5f}, {80, 0}, 120, nullptr, Color::White());
        item.rakingText = &Text(scene, "RankText", b, "", {0, 0.5f}, {80, 0}, 120, 64, MUTED);

        // The frame is 14 units larger than the avatar, which leaves a blue ring 7 units wide
        // around it.
        UiImage& frame = Fill(Rect(scene, "AvatarFrame", b, {0, 0.5f}, {235, 0}, {AVATAR + 14, AVATAR + 14}), BLUE, PILL);
        Fill(Rect(scene, "PictureBack", frame.transform(), {0.5f, 0.5f}, {0, 0}, {AVATAR, AVATAR}), TRACK, PILL);
        // The placeholder silhouette stays until a picture arrives.
        UiImage& picture = Picture(scene, "Picture", frame.transform(), {0.5f, 0.5f}, {0, 0}, AVATAR, silhouette, MUTED);
        picture.cornerRadius = PILL;
        item.picture = &picture;

        // Once the pivot moves to the left edge below, the name starts at 325, which is 18 units
        // past the avatar frame's right edge at 235 + 72 = 307.
        item.personName = &Text(scene, "Name", b, "", {0, 0.5f}, {325, 28}, 340, 46, INK, Label::Alignment::Left);
        item.local = &Text(scene, "Country", b, "", {0, 0.5f}, {325, -34}, 340, 34, MUTED, Label::Alignment::Left);
        item.score = &Text(scene, "Score", b, "", {1, 0.5f}, {-120, 26}, 200, 56, YELLOW, Label::Alignment::Right);
        item.levelText = &Text(scene, "Level", b, "", {1, 0.5f}, {-120, -36}, 200, 32, MUTED, Label::Alignment::Right);
        for (Label* text : {item.personName.Get(), item.local.Get(), item.levelText.Get()}) {
            // Names can contain characters that look like markup; with rich text off they are
            // drawn as written. Shrinking keeps long texts inside their fixed widths.
            text->richText = false;
            text->shrinkToFit = true;
        }
        // Anchored by their left edge, not their middle.
        for (Label* text : {item.personName.Get(), item.local.Get()}) text->gameObject().GetComponent<RectTransform>()->pivot = {0, 0.5f};
        for (Label* text : {item.score.Get(), item.levelText.Get()}) {
            auto* rect = text->gameObject().GetComponent<RectTransform>();
            rect->pivot = {1, 0.5f};
            // Replaces the -120 given at creation, which placed the label by its middle. With the
            // pivot on the right edge, both texts end 40 units inside the body, whatever their
            // length; the heights are kept.
            rect->anchoredPosition.x = -40;
        }
    };
}

// Fills a full item height, gap included, and draws nothing. It captures nothing, so it has no
// lifetime to respect.
Template BlankRow() {
    return [](GameObject& root) {
        root.name = "ItemNullPerson";
        root.AddComponent<RectTransform>().sizeDelta = {ROW_WIDTH, static_cast<float>(ITEM_HEIGHT)};
    };
}

}  // namespace

void BuildLeaderboard(Scene& scene, Transform& root, const ScreenIcons& icons, GameScreens& out) {
    out.imageDownload = &scene.CreateGameObject("AsyncImageDownload").AddComponent<AsyncImageDownload>();
    // Sits on its own object beside the screen, not on it, so it stays active while the screen is
    // switched off and can still open it.
    auto& menu = scene.CreateGameObject("LeaderBoardMenu", &root).AddComponent<LeaderBoardMenu>();

    RectTransform& screen = Full(scene, "LeaderBoard", root);
    Fill(screen, WithAlpha(DEEP, 0.8f), 0.0f, true);
    menu.leaderBoard = &screen.gameObject();
    menu._uiElementGroup = &Group(screen.gameObject(), 0.25f, 0.2f, Vector3(0.94f, 0.94f, 1.0f));
    auto& scroller = screen.gameObject().AddComponent<LeaderBoardScroller>();
    scroller.leaderBoardMenu = &menu;
    scroller.itemHeight = ITEM_HEIGHT;

    RectTransform& card = Card(scene, "Card", screen.transform(), {0.5f, 0.5f}, {0, 0}, CARD_SIZE, 0.97f);
    Transform& c = card.transform();
    Fill(Rect(scene, "Accent", c, {0.5f, 1}, {0, -40}, {200, 10}), YELLOW, PILL);
    Text(scene, "Title", c, "<b>TOP 10</b>", {0.5f, 1}, {0, -120}, 700, 90, INK);
    AnimatingButton& close = PillButton(scene, "CloseButton", c, {1, 1}, {-90, -90}, {110, 110}, TRACK, "", 10, INK);
    Picture(scene, "Cross", close.transform(), {0.5f, 0.5f}, {0, 0}, 70, icons.cross, INK);
    close.onClick.Subscribe(&menu, &LeaderBoardMenu::CloseLeaderBoard);

    // The list: a viewport that clips and drags, the content pinned to its top.
    RectTransform& view = Rect(scene, "ScrollView", c, {0.5f, 1}, {0, -220}, VIEW_SIZE, {0.5f, 1});
    Fill(view, WithAlpha(DEEP, 0.35f), 36.0f, true);
    auto& scroll = view.gameObject().AddComponent<ScrollRect>();
    RectTransform& content = Rect(scene, "Content", view.transform(), {0.5f, 1}, {0, 0}, {0, VIEW_SIZE.y}, {0.5f, 1});
    // Stretches the content between the view's left and right edges. Its width was given as 0,
    // which now means no difference from the view, so it becomes 940 wide; the top pivot makes
    // added height grow downwards.
    content.anchorMin = {0, 1};
    content.anchorMax = {1, 1};
    scroll.content = &content;
    scroller.leaderBoardScrollView = &scroll;
    scroller.content = &content;
    scroller.personItem = PersonRow(scene, icons);
    scroller.itemNullPerson = BlankRow();
    // The first row's middle half an item below the content's top, plus a small margin.
    scroller.templateY = ITEM_HEIGHT * 0.5f - 8.0f;

    // Loading: a turning ring over pulsing words; it turns at any time scale.
    UiImage& ring = Picture(scene, "LoadingImage", c, {0.5f, 0.5f}, {0, 80}, 140, icons.ring, YELLOW);
    ring.gameObject().AddComponent<VideoLoadingCircle>();
    // Ring and words are separate objects, so the scroller holds a pointer to each and has to
    // switch both.
    scroller.loadingImage = &ring.gameObject();
    Label& loading = Text(scene, "LoadingText", c, "Loading the best players\xE2\x80\xA6", {0.5f, 0.5f}, {0, -60}, 880, 46, MUTED);
    Pulse(loading.gameObject(), 1.2f);
    scroller.loadingText = &loading.gameObject();

    // What went wrong, in words a player can act on, and a way to try again.
    RectTransform& error = Rect(scene, "ErrorView", c, {0.5f, 0.5f}, {0, 0}, {880, 420});
    Label& message = Text(scene, "Message", error.transform(), LeaderBoardScroller::ERROR_FAILED, {0.5f, 0.5f}, {0, 90}, 840, 46, INK);
    message.wrap = true;
    // Room for wrapped lines: centred at 90, the text reaches down to -10, while the button's top
    // edge is at -50, so 40 units stay free between them.
    message.gameObject().GetComponent<RectTransform>()->sizeDelta.y = 200;
    AnimatingButton& refresh = PillButton(scene, "RefreshButton", error.transform(), {0.5f, 0.5f}, {0, -110}, {440, 120}, GREEN,
                                          "<b>REFRESH</b>", 52, DEEP);
    refresh.onClick.Subscribe(&scroller, &LeaderBoardScroller::Refresh);
    error.gameObject().SetActive(false);
    scroller.errorView = &error.gameObject();
    scroller.errorText = &message;

    // Closed at load: the list is asked for when the screen is first opened.
    screen.gameObject().SetActive(false);
    out.leaderBoardMenu = &menu;
    out.leaderBoardScroller = &scroller;

    // The TOP buttons of the start and the game-over screens.
    for (GameObject* top : {out.leaderboardButton, out.gameOverLeaderboardButton}) {
        // Either button may be null if its screen did not provide one. One that exists must carry
        // an AnimatingButton, as the next line uses it unchecked, and it is made active only after
        // its press has a listener.
        if (!top) continue;
        top->GetComponent<AnimatingButton>()->onClick.Subscribe(&menu, &LeaderBoardMenu::OpenLeaderBoard);
        top->SetActive(true);
    }
}
