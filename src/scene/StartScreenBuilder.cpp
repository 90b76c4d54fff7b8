/*
 * Builds the start screen as a tree of objects under the given root and wires it to managers that
 * already exist. A RestartPopup on the outermost object is created first, and its fields are
 * filled in as the parts they point to are made. Control runs from the play button through the
 * popup's onTap event to PlayerController::OnFirstTouch, subscribed near the end. The GameScreens
 * argument works both ways: its score and login managers are read, so they must be set before the
 * call, and the menu's buttons and toggles are written back to it.
 */
#include "scene/StartScreenBuilder.h"

#include "flow/ResetPlayer.h"
#include "flow/SessionScoreManager.h"
#include "online/BuildSettings.h"
#include "flow/LevelManager.h"
#include "online/FacebookManager.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiAnimator.h"
#include "platform/ui/UiImage.h"
#include "player/PlayerController.h"
#include "progression/GuideManager.h"
#include "scene/SceneKit.h"
#include "scene/ScreenIcons.h"
#include "ui/AnimatingButton.h"
#include "ui/AnimatingToggle.h"
#include "ui/ButtonAnimation.h"
#include "ui/PolicyLink.h"
#include "ui/RateUsComponent.h"
#include "ui/RateUsManager.h"
#include "ui/RestartPopup.h"
#include "ui/SoundManager.h"
#include "ui/ToggleButtonAnimation.h"
#include "ui/ToggleButtonSound.h"
#include "ui/ToggleButtonSpriteChanger.h"
#include "ui/UIElementGroup.h"
#include "ui/VibrationManager.h"

using namespace kit;

namespace {

// A toggle of the menu: a round button whose icon shows the setting.
AnimatingToggle& SettingToggle(Scene& scene, const char* name, Transform& parent, Vector2 position, SoundManager& sound,
                               const std::shared_ptr<Texture>& on, const std::shared_ptr<Texture>& off) {
    // The parent's bottom centre is the anchor, so a position such as {-110, 270} means 110 left
    // of the middle and 270 up from the bottom edge.
    RectTransform& rt = Rect(scene, name, parent, {0.5f, 0}, position, {150, 150});
    Fill(rt, Color{CARD.r, CARD.g, CARD.b, 0.92f}, PILL, true);
    GameObject& go = rt.gameObject();
    auto& toggle = go.AddComponent<AnimatingToggle>();
    // The starting state has to agree with the icon below, which is first drawn with the on
    // texture.
    toggle.SetIsOn(true, false);
    auto& press = go.AddComponent<ToggleButtonAnimation>();
    press.toggleButton = &toggle;
    press.newScale = 0.92f;
    auto& click = go.AddComponent<ToggleButtonSound>();
    click.soundManager = &sound;
    click.toggleButton = &toggle;
    UiImage& icon = Picture(scene, "Icon", rt.transform(), {0.5f, 0.5f}, {0, 0}, 104, on, INK);
    // Added after the icon because it needs it as a target; it keeps both textures, so one helper
    // serves sound and vibration alike.
    auto& picture = go.AddComponent<ToggleButtonSpriteChanger>();
    picture.toggleButton = &toggle;
    picture.target = &icon;
    picture.onState = on;
    picture.offState = off;
    return toggle;
}

// A label pill that points out the login button the first time (the hint manager shows it).
GameObject& LoginHint(Scene& scene, const char* name, Transform& parent, Vector2 position) {
    RectTransform& rt = Rect(scene, name, parent, {0.5f, 0}, position, {540, 84});
    Fill(rt, YELLOW, PILL);
    Text(scene, "Text", rt.transform(), "<b>LOG IN FOR THE TOP 10</b>", {0.5f, 0.5f}, {0, 0}, 500, 34, DEEP);
    rt.gameObject().SetActive(false);
    return rt.gameObject();
}

// The logged-in player at the top of the menu: avatar and name; a tap opens the login
// service's account page (the code for another device).
void ProfileView(Scene& scene, Transform& parent, FacebookManager& facebook) {
    RectTransform& rt = Rect(scene, "ProfileView", parent, {0.5f, 0}, {0, 440}, {620, 120});
    Fill(rt, WithAlpha(CARD, 0.92f), PILL, true);
    GameObject& go = rt.gameObject();
    go.AddComponent<AnimatingButton>().onClick.Subscribe(&facebook, &FacebookManager::ShowAccount);
    go.AddComponent<ButtonAnimation>().newScale = 0.96f;
    RectTransform& frame = Rect(scene, "Avatar", rt.transform(), {0, 0.5f}, {70, 0}, {96, 96});
    Fill(frame, TRACK, PILL);
    // An 84 wide picture centred in the 96 wide frame leaves a 6 unit ring of TRACK showing. The
    // manager keeps a pointer to the image, which starts as a plain INK fill.
    facebook.profilePicture = &Fill(Rect(scene, "Picture", frame.transform(), {0.5f, 0.5f}, {0, 0}, {84, 84}), INK, PILL);
    // Positions are centres measured from the pill's left edge: the avatar covers 22 to 118 and
    // the name box 150 to 590, inside the width of 620.
    Label& name = Text(scene, "Name", rt.transform(), "", {0, 0.5f}, {370, 0}, 440, 46, INK);
    name.richText = false;  // the player typed it
    name.shrinkToFit = true;
    name.alignment = Label::Alignment::Left;
    facebook.profileName = &name;
    facebook.profileView = &go;
    go.SetActive(false);
}

}  // namespace

RestartPopup& BuildStartScreen(Scene& scene, const ScreenLinks& links, Transform& root, const ScreenIcons& icons, GameScreens& out) {
    RectTransform& screen = Full(scene, "StartScreen", root);
    auto& popup = screen.gameObject().AddComponent<RestartPopup>();
    popup.sessionScoreManager = out.sessionScoreManager;

    RectTransform& main = Full(scene, "Main", screen.transform());
    popup.uiElementGroup = &Group(main.gameObject(), 0.3f, 0.25f);
    Transform& m = main.transform();
    RectTransform& area = Full(scene, "TapArea", m);
    Fill(area, Color{DEEP.r, DEEP.g, DEEP.b, 0.35f}, 0.0f, true);
    popup.tapArea = &area.gameObject().AddComponent<Button>();

    RectTransform& title = Card(scene, "TitleCard", m, {0.5f, 1}, {0, -480}, {860, 330}, 0.88f);
    Transform& t = title.transform();
    Fill(Rect(scene, "Accent", t, {0.5f, 1}, {0, -36}, {200, 10}), YELLOW, PILL);
    Text(scene, "Title", t, "<b>PELMORA</b>", {0.5f, 0.5f}, {0, 30}, 820, 140, INK);
    Text(scene, "Subtitle", t, "<color=#FFD23F>swing</color> through the line", {0.5f, 0.5f}, {0, -90}, 820, 46, MUTED);
    // None of the popup's three score fields has been set yet; BestRow receives them to fill in.
    BestRow(scene, m, {0.5f, 1}, {0, -760}, icons, popup.newBestScoreIcon, popup.regularBestScoreIcon, popup.bestScore);

    // Between the best score and the parked head, so it never hides the snake.
    AnimatingButton& play = PillButton(scene, "TapToPlay", m, {0.5f, 0.5f}, {0, -30}, {640, 140}, GREEN, "<b>TAP TO PLAY</b>", 64, DEEP);
    // A tap that arrives while the popup is not shown is dropped, so it cannot start a run. The
    // lambda holds the popup by reference, which works because button and popup belong to the same
    // tree of screen objects.
    play.onClick.Subscribe([&popup] {
        if (popup.isShown()) popup.onTap.Invoke();
    });
    Pulse(play.gameObject(), 1.4f);

    // The menu: the two settings, and the buttons whose screens come later (inactive).
    RectTransform& menu = Full(scene, "MenuButtons", screen.transform());
    popup.menuButtonsGroup = &Group(menu.gameObject(), 0.3f, 0.2f);
    Transform& u = menu.transform();
    AnimatingToggle& sound = SettingToggle(scene, "SoundButton", u, {-110, 270}, links.sound, icons.soundOn, icons.soundOff);
    // The vibration toggle gets the sound manager too, because that argument is for the click
    // sound and not for the setting.
    AnimatingToggle& vibration =
        SettingToggle(scene, "VibrationButton", u, {110, 270}, links.sound, icons.vibrationOn, icons.vibrationOff);
    links.sound.soundToggleButton = &sound;
    links.vibration.vibrationToggleButton = &vibration;
    out.soundToggle = &sound;
    out.vibrationToggle = &vibration;
    // Centres in the upper row are 220 apart, from -330 to 330 with the toggles at -110 and 110;
    // the lower row uses -220, 0 and 220. Login and logout share the place at -220, so no more
    // than one of them should be active at a time.
    out.skinsButton = &RoundButton(scene, "SkinsButton", u, {-330, 270}, "<b>SKINS</b>");
    out.leaderboardButton = &RoundButton(scene, "LeaderboardButton", u, {330, 270}, "<b>TOP</b>");
    out.loginButton = &RoundButton(scene, "LoginButton", u, {-220, 100}, "<b>LOGIN</b>");
    out.rateUsButton = &RoundButton(scene, "RateUsButton", u, {0, 100}, "<b>RATE</b>");
    out.privacyButton = &RoundButton(scene, "PrivacyButton", u, {220, 100}, "<b>INFO</b>");
    out.logoutButton = &RoundButton(scene, "LogoutButton", u, {-220, 100}, "<b>LOGOUT</b>");
    for (GameObject* b : {out.skinsButton, out.leaderboardButton, out.logoutButton}) b->SetActive(false);
    // The two pages that leave the game: the store's rating and the privacy policy.
    auto& rate = menu.gameObject().AddComponent<RateUsComponent>();
    auto& rateManager = menu.gameObject().AddComponent<RateUsManager>();
    rateManager.levelManager = &links.levelManager;
    rateManager._rateUsComponent = &rate;
    // The button calls the component directly, while the manager holds the same component together
    // with the level manager, so both work on one RateUsComponent.
    out.rateUsButton->GetComponent<AnimatingButton>()->onClick.Subscribe(&rate, &RateUsComponent::ShowRateUs);
    auto& policy = menu.gameObject().AddComponent<PolicyLink>();
    policy.policyPageURL = BuildSettings::Current().privacyPolicyUrl;
    out.privacyButton->GetComponent<AnimatingButton>()->onClick.Subscribe(&policy, &PolicyLink::OpenLink);
    // The manager shows one of the two once its login service has started.
    if (FacebookManager* facebook = out.facebookManager) {
        // Without a login manager neither button is left visible and no profile view is built;
        // logout was already switched off above.
        facebook->facebookLoginButton = out.loginButton;
        facebook->facebookLogoutButton = out.logoutButton;
        out.loginButton->GetComponent<AnimatingButton>()->onClick.Subscribe(facebook, &FacebookManager::CallFBLogin);
        out.logoutButton->GetComponent<AnimatingButton>()->onClick.Subscribe(facebook, &FacebookManager::CallFBLogout);
        ProfileView(scene, u, *facebook);  // where the login hint was: above the menu
    } else {
        out.loginButton->SetActive(false);
    }
    // The login button pulses while its hint is up.
    out.loginButton->AddComponent<UiAnimator>().SetEnabled(false);
    links.guide.fbBtn = out.loginButton;
    // With a width of 540 the left hint spans -460 to 80 and the right one -80 to 460, so the two
    // would overlap if shown together. Both are wired even when there is no login manager.
    links.guide.fbGuide = &LoginHint(scene, "LoginGuide", u, {-190, 430});
    links.guide.fbRightGuide = &LoginHint(scene, "LoginGuideRight", u, {190, 430});

    links.controller.restartPopup = &popup;
    popup.onTap.Subscribe(&links.controller, &PlayerController::OnFirstTouch);
    links.reset.restartPopup = &popup;
    return popup;
}
