// The social-login SDK we ship: accounts on pelmora-server's identity service
// (/identity/...), reached at settings.host through an IHttpClient. FacebookManager
// talks to it through SocialLoginSdk::Default once it is set there. The login lives in
// the settings store of Scene::Current() (keys below); Init checks it with the service,
// LogInWithReadPermissions opens HouseLoginDialog, ShowAccount opens HouseAccountPanel.
// Requests run on the client's thread; their answers are picked up by the frames of the
// scene that sent them, so every callback runs on the main thread inside a frame. The
// access token and codes never reach the log, an error text or a URL.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/HttpClient.h"
#include "platform/social/SocialLoginSdk.h"

class ISettingsStore;
class Scene;

class HouseSocialLogin final : public ISocialLoginSdk {
public:
    struct Settings {
        std::string host = "127.0.0.1:8787";  // "name:port" of the identity service
        // Null: HttpClient::Default() at each request. Must outlive the SDK.
        IHttpClient* http = nullptr;
        long timeoutMs = 15000;
    };

    // Settings-store keys of the stored login (texts).
    static constexpr const char* KEY_USER_ID = "social_user_id";
    static constexpr const char* KEY_TOKEN = "social_access_token";
    static constexpr const char* KEY_NAME = "social_name";
    static constexpr const char* KEY_PICTURE = "social_picture";

    static constexpr const char* UNREACHABLE = "Cannot reach the server.";
    static constexpr const char* BAD_ANSWER = "The server gave a wrong answer. Try again.";

    HouseSocialLogin();
    explicit HouseSocialLogin(Settings settings);
    // Answers still on their way are dropped; a dialog or panel still up is closed
    // without calling anything back.
    ~HouseSocialLogin() override;
    HouseSocialLogin(const HouseSocialLogin&) = delete;
    HouseSocialLogin& operator=(const HouseSocialLogin&) = delete;

    // Reads the stored login of Scene::Current() and asks /identity/me about it: a 401
    // forgets it, no answer (offline) keeps it. Completes a frame later at least.
    void Init(InitCallback onInitComplete, HideUnityCallback onHideUnity) override;
    bool IsInitialized() const override { return _initialized; }
    bool IsLoggedIn() const override { return !_token.empty(); }
    void LogInWithReadPermissions(const std::vector<std::string>& permissions, LoginCallback callback) override;
    void LogOut() override;
    std::optional<AccessToken> CurrentAccessToken() const override;
    std::optional<SocialProfile> CurrentProfile() const override;
    void ShowAccount() override;

    // An answer to register or login as the SDK accepts it.
    struct Account {
        std::string userId, name, picture, accessToken, code;
    };
    // Checks a 200 answer: userId 32 and accessToken 64 lower-case hex digits, name a
    // UTF-8 text of at most 200 bytes, picture an http(s) address or empty, code (when
    // wanted) present. rawResult is the answer without the token and the code. False
    // with a reason for the log (never holding the token) otherwise.
    static bool ParseAccount(const std::string& body, bool wantCode, Account& out, std::string& rawResult,
                             std::string& error);

private:
    using Handler = std::function<void(const HttpResponse& response)>;
    struct Pending;

    // Form POST of fields to path; handler (may be null) runs in a later frame of the
    // current scene. Without a scene nothing is sent and false is returned.
    bool Post(const char* path, const std::vector<std::pair<std::string, std::string>>& fields, Handler handler);
    static void Poll(const std::shared_ptr<Pending>& pending);
    // The player's text for a failed answer: the server's "error", else a fallback.
    static std::string ErrorMessage(const HttpResponse& response);

    void Register(const std::string& name);
    void LogInWithCode(const std::string& name, const std::string& code);
    void AnswerLogin(const LoginResult& result);
    void Accept(const Account& account);
    void Store() const;
    void Forget();
    void CompleteInit(int generation);
    // Tells onHideUnity; later: in the next frame, for calls made from inside the game's.
    void SetGameShown(bool shown, bool later);
    void RequestCode();

    const Settings _settings;
    // Shared with the answers in flight, which find it null once this SDK is gone.
    std::shared_ptr<HouseSocialLogin*> _self;

    InitCallback _onInit;
    HideUnityCallback _onHide;
    LoginCallback _loginCallback;  // set while the dialog is up
    std::string _rawResult;        // of the register answer, kept until the code screen's OK
    bool _initialized = false;
    int _initGeneration = 0;

    std::string _userId, _token, _name, _picture;
};
