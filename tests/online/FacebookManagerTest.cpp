// The social login's manager over a scripted login SDK: the stored login at start, the
// dialog's outcomes, the login and logout controls, the login hint, the statistics
// events in their order, and the top-ten score sent again under the new identity.
#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "online/BuildSettings.h"
#include "online/EncryptUtil.h"
#include "online/FBLoginPopup.h"
#include "online/FacebookManager.h"
#include "online/LeaderBoardModel.h"
#include "platform/GameObject.h"
#include "platform/HttpClient.h"
#include "platform/Scene.h"
#include "platform/Toast.h"
#include "platform/social/SocialLoginSdk.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiAnimator.h"
#include "progression/GuideManager.h"
#include "support/SceneFixture.h"

namespace {

// Answers the way the shipped SDK does: a frame later, on the main thread; the test
// decides each dialog's outcome.
class ScriptedLogin : public ISocialLoginSdk {
public:
    void Init(InitCallback onInitComplete, HideUnityCallback) override {
        ++inits;
        Scene::Current()->dispatcher.Post([cb = std::move(onInitComplete)] { cb(); });
    }
    bool IsInitialized() const override { return inits > 0; }
    bool IsLoggedIn() const override { return token.has_value(); }
    void LogInWithReadPermissions(const std::vector<std::string>& perms, LoginCallback cb) override {
        permissions = perms;
        dialogs.push_back(std::move(cb));
    }
    void LogOut() override {
        ++logouts;
        token.reset();
    }
    std::optional<AccessToken> CurrentAccessToken() const override { return token; }
    std::optional<SocialProfile> CurrentProfile() const override {
        if (!token) return std::nullopt;
        return SocialProfile{token->userId, "Zoë <b>", ""};
    }
    void ShowAccount() override { ++accountPages; }

    // Ends the oldest open dialog.
    void Answer(const LoginResult& result, std::optional<AccessToken> loggedIn = std::nullopt) {
        ASSERT_FALSE(dialogs.empty());
        if (loggedIn) token = loggedIn;
        LoginCallback cb = std::move(dialogs.front());
        dialogs.pop_front();
        cb(result);
    }

    int inits = 0, logouts = 0, accountPages = 0;
    std::vector<std::string> permissions;
    std::deque<LoginCallback> dialogs;
    std::optional<AccessToken> token;
};

// Records every request in the order the game sent it and answers at once: statistics
// with "ok", leaderboard uploads with a rank.
class RecordingHttp : public IHttpClient {
public:
    std::shared_ptr<HttpTransfer> Send(HttpRequest request) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            requests.push_back(request);
        }
        auto t = std::make_shared<HttpTransfer>(std::move(request));
        t->responseForWorker().outcome = HttpOutcome::Success;
        t->responseForWorker().status = 200;
        t->responseForWorker().body =
            R"({"errno":0,"msg":"ok","modules":{"uploadUserInfo":{"errno":0,"msg":"ok","data":{"rank":3}}}})";
        t->MarkDone();
        return t;
    }
    // The statistics actions, in sending order.
    std::vector<std::string> Actions() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out;
        for (const HttpRequest& r : requests) {
            const auto at = r.url.find("action=");
            if (r.url.find("/pelmora?") == std::string::npos || at == std::string::npos) continue;
            out.push_back(r.url.substr(at + 7, r.url.find('&', at) - at - 7));
        }
        return out;
    }
    // The plain JSON of every leaderboard request.
    std::vector<nlohmann::json> Uploads() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<nlohmann::json> out;
        for (const HttpRequest& r : requests) {
            if (r.url.find("/intf/index") == std::string::npos) continue;
            const std::string payload = httplib::detail::decode_url(r.body.substr(r.body.find("data=") + 5), false);
            EncryptUtil::Bytes cipher;
            std::string json;
            EXPECT_TRUE(EncryptUtil::Base64Decode(payload, cipher));
            EXPECT_TRUE(EncryptUtil::DecodeDES_UTF8(cipher, BuildSettings::Current().desKey, json));
            out.push_back(nlohmann::json::parse(json));
        }
        return out;
    }
    int Count(const std::string& action) {
        int n = 0;
        for (const std::string& a : Actions()) n += a == action;
        return n;
    }

    std::mutex mutex;
    std::vector<HttpRequest> requests;
};

LoginResult Success() { return LoginResult{"", false, R"({"userId":"u1","name":"Zoë"})"}; }

class FacebookManagerTest : public SceneFixture {
protected:
    void SetUp() override {
        HttpClient::SetDefault(&http);
        // The identity is process-wide and outlives a scene, as on a phone.
        FacebookManager::userID.reset();
        FacebookManager::tokenString.reset();
    }
    void TearDown() override {
        HttpClient::SetDefault(nullptr);
        LeaderBoardModel::Instance().OnUploadResult.Clear();
    }

    // The menu, the hint and the manager; storedLogin: the SDK starts logged in.
    void Build(bool storedLogin = false, bool guideSeen = false) {
        if (storedLogin) sdk.token = AccessToken{"u1", "secret-token"};
        if (guideSeen) scene.settings().SetInt(GuideManager::KEY_FB_LOGIN_GUIDE, 1);
        guide = &scene.CreateGameObject("GuideManager").AddComponent<GuideManager>();
        loginButton = &scene.CreateGameObject("LoginButton");
        loginButton->AddComponent<UiAnimator>().SetEnabled(false);
        logoutButton = &scene.CreateGameObject("LogoutButton");
        logoutButton->SetActive(false);
        guide->fbBtn = loginButton;
        guide->fbGuide = &scene.CreateGameObject("LoginGuide");
        guide->fbGuide->SetActive(false);
        guide->fbRightGuide = &scene.CreateGameObject("LoginGuideRight");
        guide->fbRightGuide->SetActive(false);
        GameObject& host = scene.CreateGameObject("FacebookManager");
        facebook = &host.AddComponent<FacebookManager>();
        facebook->sdk = &sdk;
        facebook->facebookLoginButton = loginButton;
        facebook->facebookLogoutButton = logoutButton;
        facebook->profileName = &scene.CreateGameObject("Name").AddComponent<Label>();
        facebook->profileName->richText = false;
        GameObject& popupObject = scene.CreateGameObject("FBLoginPopup");
        popup = &popupObject.AddComponent<FBLoginPopup>();
        popupObject.SetActive(false);
        scene.Load();
        Step(2);  // the SDK's initialisation completes a frame later
    }

    bool LoggedInControls() const { return !loginButton->activeSelf() && logoutButton->activeSelf(); }

    ScriptedLogin sdk;
    RecordingHttp http;
    GuideManager* guide = nullptr;
    FacebookManager* facebook = nullptr;
    FBLoginPopup* popup = nullptr;
    GameObject* loginButton = nullptr;
    GameObject* logoutButton = nullptr;
};

TEST_F(FacebookManagerTest, AStoredLoginIsTakenAtStartAndTheHintStaysAway) {
    Build(/*storedLogin=*/true);
    EXPECT_EQ(FacebookManager::THIS, facebook);
    EXPECT_TRUE(FacebookManager::IsLoggedIn());
    EXPECT_EQ(FacebookManager::userID, "u1");
    EXPECT_EQ(FacebookManager::tokenString, "secret-token");
    EXPECT_TRUE(LoggedInControls());
    EXPECT_FALSE(guide->fbGuide->activeSelf()) << "a logged-in player gets no login hint";
    EXPECT_EQ(http.Count("fb_login_success"), 1) << "sent at each start of a logged-in app";
    EXPECT_EQ(facebook->profileName->text(), "Zoë <b>") << "the name as typed, tags and all";
}

TEST_F(FacebookManagerTest, TheHintShowsToAFreshPlayerAndTheLoginButtonPutsItAwayForGood) {
    Build();
    EXPECT_FALSE(FacebookManager::IsLoggedIn());
    EXPECT_TRUE(loginButton->activeSelf());
    EXPECT_FALSE(logoutButton->activeSelf());
    EXPECT_TRUE(guide->fbGuide->activeSelf());
    EXPECT_TRUE(loginButton->GetComponent<UiAnimator>()->enabled());

    facebook->CallFBLogin();
    EXPECT_TRUE(guide->IsFBLoginGuideFinish());
    EXPECT_FALSE(guide->fbGuide->activeSelf());
    EXPECT_FALSE(loginButton->GetComponent<UiAnimator>()->enabled());
    EXPECT_EQ(sdk.permissions, (std::vector<std::string>{"public_profile", "email", "user_friends"}));
}

TEST_F(FacebookManagerTest, APlayerWhoSawTheHintDoesNotGetItAgain) {
    Build(false, /*guideSeen=*/true);
    EXPECT_FALSE(guide->fbGuide->activeSelf());
}

TEST_F(FacebookManagerTest, PressesWhileADialogIsOpenSendTheirEventButOpenNothing) {
    Build();
    facebook->CallFBLogin();
    facebook->CallFBLogin();
    Step();
    EXPECT_EQ(sdk.dialogs.size(), 1u);
    EXPECT_EQ(http.Count("click_fb_login"), 2);
    EXPECT_TRUE(facebook->loginOnce);

    // An abandoned dialog (the app went away) does not block the next login.
    scene.SendApplicationPause(true);
    EXPECT_FALSE(facebook->loginOnce);
    facebook->CallFBLogin();
    EXPECT_EQ(sdk.dialogs.size(), 2u);
}

TEST_F(FacebookManagerTest, EveryDialogOutcomeOtherThanASuccessIsLoginFailedAndAllowsANewLogin) {
    struct Case {
        const char* name;
        LoginResult result;
    };
    const Case cases[] = {
        {"error", LoginResult{"server unreachable", false, ""}},
        {"cancelled", LoginResult{"", true, R"({"cancelled":true})"}},
        {"empty result", LoginResult{"", false, ""}},
    };
    Build();
    int successes = 0;
    facebook->LoginSuccess.Subscribe([&] { ++successes; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        facebook->CallFBLogin();
        sdk.Answer(c.result);
        EXPECT_EQ(Toast::Current(), "login failed");
        EXPECT_FALSE(facebook->loginOnce);
        EXPECT_FALSE(FacebookManager::IsLoggedIn());
        EXPECT_TRUE(loginButton->activeSelf());
    }
    EXPECT_EQ(successes, 0);
    EXPECT_EQ(sdk.dialogs.size(), 0u) << "each press after a failure opened a new dialog";

    facebook->CallFBLogin();
    sdk.Answer(Success(), AccessToken{"u1", "secret-token"});
    EXPECT_EQ(Toast::Current(), "login successfully");
    EXPECT_EQ(successes, 1);
    EXPECT_TRUE(LoggedInControls());
    EXPECT_EQ(FacebookManager::userID, "u1");
}

TEST_F(FacebookManagerTest, ALoginAfterATopTenResultSendsTheScoreOnceUnderTheNewIdentity) {
    Build();
    scene.settings().SetInt(LeaderBoardModel::KEY_SESSION_BEST_SCORE, 420);
    LeaderBoardModel& board = LeaderBoardModel::Instance();
    board.SetIsTopTenPlayer(true);

    popup->CallFBLogin();
    sdk.Answer(Success(), AccessToken{"u1", "secret-token"});
    EXPECT_FALSE(board.IsTopTenPlayer());
    Step(3);
    const auto uploads = http.Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    const auto& info = uploads[0]["modules"]["uploadUserInfo"];
    EXPECT_EQ(info["facebookId"], "u1");
    EXPECT_EQ(info["accessToken"], "secret-token");
    EXPECT_EQ(info["grade"], "420");
    EXPECT_EQ(board.OnUploadResult.ListenerCount(), 0u) << "the re-send's listener leaves after its answer";

    // The popup's own event comes before the manager's.
    const auto actions = http.Actions();
    const auto dialogClick = std::find(actions.begin(), actions.end(), "fb_dialog_login_click");
    const auto click = std::find(actions.begin(), actions.end(), "click_fb_login");
    ASSERT_NE(dialogClick, actions.end());
    ASSERT_NE(click, actions.end());
    EXPECT_LT(dialogClick - actions.begin(), click - actions.begin());

    // A login without a top-ten result sends nothing more.
    facebook->CallFBLogout();
    facebook->CallFBLogin();
    sdk.Answer(Success(), AccessToken{"u1", "secret-token"});
    Step(3);
    EXPECT_EQ(http.Uploads().size(), 1u);
}

TEST_F(FacebookManagerTest, AfterLogoutTheNextUploadIsAnonymous) {
    Build(/*storedLogin=*/true);
    scene.settings().SetInt(LeaderBoardModel::KEY_SESSION_BEST_SCORE, 77);
    LeaderBoardModel::Instance().SetIsTopTenPlayer(true);

    facebook->CallFBLogout();
    EXPECT_EQ(sdk.logouts, 1);
    EXPECT_FALSE(LeaderBoardModel::Instance().IsTopTenPlayer());
    EXPECT_TRUE(loginButton->activeSelf());
    EXPECT_FALSE(logoutButton->activeSelf());
    EXPECT_EQ(FacebookManager::userID, "");
    EXPECT_EQ(FacebookManager::tokenString, "");
    EXPECT_EQ(http.Count("fb_logout"), 1);

    LeaderBoardModel::Instance().UpdaloadScore();
    Step(3);
    const auto uploads = http.Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0]["modules"]["uploadUserInfo"]["facebookId"], "");
    EXPECT_EQ(uploads[0]["modules"]["uploadUserInfo"]["accessToken"], "");
}

TEST_F(FacebookManagerTest, ASecondManagerIsRemovedAndTheFirstKeepsItsPlace) {
    Build();
    GameObject& second = scene.CreateGameObject("FacebookManager2");
    second.AddComponent<FacebookManager>().sdk = &sdk;
    Step(2);
    EXPECT_EQ(FacebookManager::THIS, facebook);
    EXPECT_EQ(scene.Find("FacebookManager2"), nullptr);
    EXPECT_EQ(sdk.inits, 1) << "the removed one did not start the SDK again";
}

}  // namespace
