// Social login: drives the social-login SDK (initialise, log in, log out), keeps the
// logged-in user's id and access token for the leaderboard upload, switches the menu's
// login and logout controls, and re-sends a top-ten score after a login. Reached through
// THIS (none before creation and after its object is gone).
#pragma once

#include <optional>
#include <string>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"

class GameObject;
class Label;
class UiImage;
class ISocialLoginSdk;
struct LoginResult;

class FacebookManager : public Component {
public:
    static FacebookManager* THIS;
    // None before the first login of the run, empty after a logout.
    static std::optional<std::string> userID;
    static std::optional<std::string> tokenString;  // secret: memory only, never logged
    // Logged in: a user id that is not empty.
    static bool IsLoggedIn();

    // Read permissions asked for at login, in this order.
    static constexpr const char* READ_PERMISSIONS[] = {"public_profile", "email", "user_friends"};
    static constexpr const char* TOAST_LOGIN_FAILED = "login failed";
    static constexpr const char* TOAST_LOGIN_SUCCESS = "login successfully";

    bool loginOnce = false;  // a dialog was asked for and its result has not come
    Ref<GameObject> facebookLoginButton;   // scene
    Ref<GameObject> facebookLogoutButton;  // scene
    // The logged-in player on the menu: shown with the logout control. Optional.
    Ref<GameObject> profileView;
    Ref<Label> profileName;
    Ref<UiImage> profilePicture;

    Event<> LoginSuccess;  // after a login through the dialog succeeded

    // The SDK in use; SocialLoginSdk::Default() unless set before Awake.
    ISocialLoginSdk* sdk = nullptr;

    void CallFBLogin();
    void CallFBLogout();
    void OnInitComplete();
    void HandleResult(const LoginResult& result);
    void LoggedSuccefull();
    // The SDK's account page (the code for another device); bound to the profile view.
    void ShowAccount();

    void Awake() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

private:
    void ShowLoggedIn(bool loggedIn);
    void ShowProfile();
};
