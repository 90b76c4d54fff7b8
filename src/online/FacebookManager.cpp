/*
 * Keeps one login state for the run and carries it to the leaderboard and the menu. Awake claims
 * THIS, gives LeaderBoardModel a function that reads userID and tokenString, then starts the SDK,
 * whose answer arrives in OnInitComplete. A session found there and a dialog result that
 * HandleResult accepts both lead to LoggedSuccefull, the one place that fills in the id and token.
 * They must be filled before the upload it may start, because that upload's text is built at once.
 */
#include "online/FacebookManager.h"

#include <vector>

#include "online/AsyncImageDownload.h"
#include "online/LeaderBoardModel.h"
#include "online/MainFuncEnv.h"
#include "online/StatisticsManager.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "ui/ToastUtil.h"
#include "platform/social/SocialLoginSdk.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiImage.h"
#include "progression/GuideManager.h"

FacebookManager* FacebookManager::THIS = nullptr;
std::optional<std::string> FacebookManager::userID;
std::optional<std::string> FacebookManager::tokenString;

namespace {

// Passes over a reference that reads none, so callers need no check for the optional profile view.
void SetVisible(const Ref<GameObject>& object, bool visible) {
    if (GameObject* o = object.Get()) o->SetActive(visible);
}

void SendMainFunc(const char* action) { StatisticsManager::Instance().Send(MainFuncEnv::TYPE, action); }

}  // namespace

bool FacebookManager::IsLoggedIn() { return userID && !userID->empty(); }

void FacebookManager::Awake() {
    // A second manager removes its own object and returns before it touches the SDK or the
    // identity source. It reaches OnDestroy as well, where the comparison with THIS keeps it from
    // clearing what the first one registered.
    if (THIS && THIS != this) {
        Scene::Current()->Destroy(gameObject());
        return;
    }
    THIS = this;
    gameObject().dontDestroyOnLoad = true;
    // The game-over screen listens while it is up, from its first showing in play.
    LoginSuccess.Reserve(4);
    if (!sdk) sdk = &SocialLoginSdk::Default();
    // The leaderboard's uploads carry whoever is logged in at the moment they are built.
    LeaderBoardModel::Instance().SetIdentitySource([] {
        LeaderBoardModel::Identity id;
        if (IsLoggedIn()) {
            id.userId = *userID;
            id.accessToken = tokenString.value_or(std::string());
        }
        return id;
    });
    // Comes last: a session already open makes OnInitComplete upload a waiting top-ten score,
    // which needs the identity source in place.
    sdk->Init([this] { OnInitComplete(); },
              [](bool isGameShown) { Log::Info("FacebookManager: the game is %s", isGameShown ? "shown" : "hidden"); });
}

void FacebookManager::OnDestroy() {
    if (THIS != this) return;
    THIS = nullptr;
    LeaderBoardModel::Instance().SetIdentitySource(nullptr);
}

void FacebookManager::OnApplicationPause(bool paused) {
    // An abandoned dialog must not block the next login.
    if (paused) loginOnce = false;
}

void FacebookManager::OnInitComplete() {
    const bool loggedIn = sdk && sdk->IsLoggedIn();
    // The guide shows only while it is unfinished and nobody is logged in; in the other cases this
    // call hides it.
    if (GuideManager* guide = GuideManager::instance) guide->ShowFbGuide(!guide->IsFBLoginGuideFinish() && !loggedIn);
    if (loggedIn) {
        // A resumed session gives no toast and does not raise LoginSuccess, which belongs to the
        // dialog.
        LoggedSuccefull();
    } else {
        ShowLoggedIn(false);
    }
}

void FacebookManager::CallFBLogin() {
    SendMainFunc(MainFuncEnv::ACTION_CLICK_FB_LOGIN);
    // While a dialog is pending, another click is still counted above but opens no second dialog.
    if (!loginOnce && sdk) {
        loginOnce = true;
        sdk->LogInWithReadPermissions(std::vector<std::string>(std::begin(READ_PERMISSIONS), std::end(READ_PERMISSIONS)),
                                      [this](const LoginResult& result) { HandleResult(result); });
    }
    // The click itself finishes the guide, so a cancelled or failed login does not bring it back.
    if (GuideManager* guide = GuideManager::instance; guide && !guide->IsFBLoginGuideFinish()) {
        guide->SetFBLoginGuideFinish(true);
        guide->ShowFbGuide(false);
    }
}

void FacebookManager::HandleResult(const LoginResult& result) {
    // Cleared ahead of the branches, so that every outcome allows another try.
    loginOnce = false;
    if (!result.error.empty()) {
        Log::Info("FacebookManager: login failed: %s", result.error.c_str());
        ToastUtil::Instance().showToast(TOAST_LOGIN_FAILED);
        return;
    }
    if (result.cancelled) {
        // The raw result never holds the token, so it may be logged.
        Log::Info("FacebookManager: login cancelled: %s", result.rawResult.c_str());
        ToastUtil::Instance().showToast(TOAST_LOGIN_FAILED);
        return;
    }
    if (!result.rawResult.empty()) {
        ToastUtil::Instance().showToast(TOAST_LOGIN_SUCCESS);
        // Runs before the listeners, so they already find the id, the token and the menu up to
        // date.
        LoggedSuccefull();
        LoginSuccess.Invoke();
        return;
    }
    ToastUtil::Instance().showToast(TOAST_LOGIN_FAILED);
}

void FacebookManager::LoggedSuccefull() {
    SendMainFunc(MainFuncEnv::ACTION_FB_LOGIN_SUCCESS);
    const std::optional<AccessToken> token = sdk ? sdk->CurrentAccessToken() : std::nullopt;
    userID = token ? token->userId : std::string();
    tokenString = token ? token->tokenString : std::string();
    LeaderBoardModel& board = LeaderBoardModel::Instance();
    if (board.IsTopTenPlayer()) {
        // Cleared before sending, so a later login does not repeat the upload unless the flag is
        // set again.
        board.SetIsTopTenPlayer(false);
        // The top-ten score goes again, now under the player's name. The listener is for
        // this one upload only.
        auto handle = std::make_shared<EventHandle>();
        *handle = board.OnUploadResult.Subscribe([handle](bool success, const std::string&) {
            Log::Info("FacebookManager: the score was %s again after the login", success ? "sent" : "not sent");
            // The handle exists only after Subscribe returns, so the listener reaches it through
            // shared storage.
            LeaderBoardModel::Instance().OnUploadResult.Unsubscribe(*handle);
        });
        // Must follow the subscription: the upload answers only the listeners present when it
        // starts.
        board.UpdaloadScore();
    }
    ShowLoggedIn(true);
}

void FacebookManager::CallFBLogout() {
    SendMainFunc(MainFuncEnv::ACTION_FB_LOGOUT);
    if (sdk) sdk->LogOut();
    // Left set, the flag would make the next login, perhaps another player's, send the score under
    // that name.
    LeaderBoardModel::Instance().SetIsTopTenPlayer(false);
    ShowLoggedIn(false);
    userID = std::string();
    tokenString = std::string();
}

void FacebookManager::ShowAccount() {
    if (sdk && sdk->IsLoggedIn()) sdk->ShowAccount();
}

void FacebookManager::ShowLoggedIn(bool loggedIn) {
    SetVisible(facebookLoginButton, !loggedIn);
    SetVisible(facebookLogoutButton, loggedIn);
    SetVisible(profileView, loggedIn);
    if (loggedIn) ShowProfile();
}

void FacebookManager::ShowProfile() {
    const std::optional<SocialProfile> profile = sdk ? sdk->CurrentProfile() : std::nullopt;
    // Written even without a profile, so that the name of an earlier player does not remain.
    if (Label* name = profileName.Get()) name->SetText(profile ? profile->name : std::string());
    AsyncImageDownload* pictures = AsyncImageDownload::Instance;
    if (!profile || profile->pictureUrl.empty() || !pictures || !profilePicture) return;
    // The view may be gone by the time the picture comes; the reference then reads none.
    pictures->SetAsyncImage(
        profile->pictureUrl,
        [image = profilePicture](std::shared_ptr<Texture> picture) {
            UiImage* target = image.Get();
            if (!picture || !target) return;  // the placeholder stays
            target->sprite = std::move(picture);
            target->color = Color::White();
        },
        true);
}
