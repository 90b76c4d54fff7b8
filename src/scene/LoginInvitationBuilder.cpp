/*
 * Assembles the dialog on a dimmed full-screen layer and returns its FBLoginPopup, still inactive,
 * for the caller to keep. The two buttons report to different objects: login goes to the popup
 * itself, refusal to the game-over popup.
 */
#include "scene/LoginInvitationBuilder.h"

#include "online/FBLoginPopup.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "scene/SceneKit.h"
#include "ui/AnimatingButton.h"
#include "ui/GameOverPopup.h"

using namespace kit;

FBLoginPopup& BuildLoginInvitation(Scene& scene, Transform& root, GameOverPopup& gameOver) {
    RectTransform& dialog = Full(scene, "FBLoginPopup", root);
    Fill(dialog, Color{DEEP.r, DEEP.g, DEEP.b, 0.7f}, 0.0f, true);
    auto& login = dialog.gameObject().AddComponent<FBLoginPopup>();
    RectTransform& box = Card(scene, "Card", dialog.transform(), {0.5f, 0.5f}, {0, 0}, {1040, 780}, 0.97f);
    Transform& b = box.transform();
    Text(scene, "Title", b, "<b>TOP 10!</b>", {0.5f, 1}, {0, -110}, 1000, 100, YELLOW);
    Label& message = Text(scene, "Message", b, "", {0.5f, 0.5f}, {0, 70}, 920, 44, INK);
    message.wrap = true;  // the invitation runs to four lines
    // Replaces the height Text gave the label, as wrapped lines need more room: 280 units over
    // four lines leave 70 for each line of size 44 text.
    message.gameObject().GetComponent<RectTransform>()->sizeDelta.y = 280.0f;
    // The label starts empty, and this link is how the popup gets at it.
    login.ratingText = &message;
    AnimatingButton& loginButton = PillButton(scene, "LoginButton", b, {0.5f, 0}, {0, 250}, {520, 130}, BLUE, "<b>LOG IN</b>", 56, DEEP);
    loginButton.onClick.Subscribe(&login, &FBLoginPopup::CallFBLogin);
    AnimatingButton& decline = PillButton(scene, "DeclineButton", b, {0.5f, 0}, {0, 100}, {420, 110}, TRACK, "<b>NOT NOW</b>", 44, INK);
    // The listener is gameOver, not login, so the game-over popup handles the refusal.
    decline.onClick.Subscribe(&gameOver, &GameOverPopup::HideFBLoginPopup);
    dialog.gameObject().SetActive(false);
    return login;
}
