// The social-login SDK: initialisation, a login dialog asked for with read permissions,
// logout, and the logged-in user's access token and profile. Every callback runs on the
// main thread, inside a frame step, never inside the call that asked for it.
// HouseSocialLogin (accounts on pelmora-server's identity service) is the one we ship;
// with none set, Default() is a service that is never logged in and whose every login
// fails with an error.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct AccessToken {
    std::string userId;
    std::string tokenString;  // secret: never logged or shown
};

// The outcome of one login dialog, as the game's handler reads it.
struct LoginResult {
    std::string error;      // not empty: the login failed, with a reason for the log
    bool cancelled = false;  // the player closed the dialog
    // The SDK's answer as text; empty when nothing came back. Never holds the token.
    std::string rawResult;
};

// What the menu shows of the logged-in player.
struct SocialProfile {
    std::string userId;
    std::string name;        // UTF-8
    std::string pictureUrl;  // http(s) address of the avatar; may be empty
};

class ISocialLoginSdk {
public:
    virtual ~ISocialLoginSdk() = default;
    using InitCallback = std::function<void()>;
    // isGameShown false while the SDK's own screen covers the game.
    using HideUnityCallback = std::function<void(bool isGameShown)>;
    using LoginCallback = std::function<void(const LoginResult& result)>;

    // Reads the stored login (and checks it with the service when it can), then calls
    // onInitComplete once. A second Init only replaces the callbacks and completes again.
    virtual void Init(InitCallback onInitComplete, HideUnityCallback onHideUnity) = 0;
    virtual bool IsInitialized() const = 0;
    virtual bool IsLoggedIn() const = 0;
    // Opens the login dialog; callback gets its result once. A call while a dialog is
    // open answers the new callback with an error and leaves the open dialog alone.
    virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions, LoginCallback callback) = 0;
    // Forgets the login at once (and tells the service, without waiting for it).
    virtual void LogOut() = 0;
    // None while logged out.
    virtual std::optional<AccessToken> CurrentAccessToken() const = 0;
    virtual std::optional<SocialProfile> CurrentProfile() const = 0;
    // The SDK's own account page (for HouseSocialLogin: the code that logs another
    // device into this account). Does nothing while logged out.
    virtual void ShowAccount() = 0;
};

class SocialLoginSdk {
public:
    static ISocialLoginSdk& Default();
    // Not owned; null restores the built-in unavailable service.
    static void SetDefault(ISocialLoginSdk* sdk);
};
