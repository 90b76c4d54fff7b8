// Every statistics event, end to end: the shipped game scene is played by taps against the
// real pelmora-server (statistics, leaderboard, identity, ads and remote values at one
// address) through the menu, the shop, a login and logout, the leaderboard, the ad test
// panel, runs that die inside and outside the view, the second-chance offer, the top-ten
// invitation, restarts and a quit; the server's database must then hold each action with
// its type and its exact extras.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ads/AdmobManager.h"
#include "ads/AdsTester.h"
#include "flow/GameState.h"
#include "flow/LevelManager.h"
#include "flow/ResetPlayer.h"
#include "flow/SessionScoreManager.h"
#include "online/BuildSettings.h"
#include "online/FacebookManager.h"
#include "online/FirebaseManager.h"
#include "online/InitStatistic.h"
#include "online/LeaderBoardModel.h"
#include "online/LeaderBoardScroller.h"
#include "platform/GameObject.h"
#include "platform/HttpRemoteConfig.h"
#include "platform/RemoteConfigSdk.h"
#include "platform/Scene.h"
#include "platform/SettingsStore.h"
#include "platform/UrlOpener.h"
#include "platform/ads/AdSdk.h"
#include "platform/ads/CrossPromoSdk.h"
#include "platform/ads/HouseAdOverlay.h"
#include "platform/ads/HouseAdSdk.h"
#include "platform/ads/HouseCrossPromoSdk.h"
#include "platform/social/HouseLoginDialog.h"
#include "platform/social/HouseSocialLogin.h"
#include "platform/social/SocialLoginSdk.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "progression/SkinsPopup.h"
#include "progression/ChallengeCompletedPopup.h"
#include "support/GameSceneRig.h"
#include "support/OfflineServices.h"
#include "support/QuietLog.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "ui/GameOverPopup.h"
#include "ui/SecondChanceManager.h"
#include "ui/SecondChancePopup.h"

namespace {

// Stored level index 2: the level number sent is 3, so a missing "+ 1" shows.
constexpr int STORED_LEVEL_INDEX = 2;

struct Event {
    std::string type, action;
    std::vector<std::string> extras;  // ex1, ex2, ... in order
};

// Every statistics query the server kept, with its type, action and ex1.. values.
std::vector<Event> StoredEvents(const std::string& db) {
    std::vector<Event> events;
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        return events;
    }
    sqlite3_busy_timeout(handle, 1000);
    sqlite3_stmt* statement = nullptr;
    const char* sql = "SELECT event_id, name, value FROM event_params ORDER BY event_id, position";
    std::map<long long, Event> byId;
    std::map<long long, std::map<int, std::string>> extras;
    if (sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const long long id = sqlite3_column_int64(statement, 0);
            const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
            const std::string value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 2));
            Event& e = byId[id];
            if (name == "type") e.type = value;
            if (name == "action") e.action = value;
            if (name.size() > 2 && name.rfind("ex", 0) == 0) extras[id][std::atoi(name.c_str() + 2)] = value;
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    for (auto& [id, e] : byId) {
        for (auto& [n, v] : extras[id]) e.extras.push_back(v);
        events.push_back(e);
    }
    return events;
}

int CountOf(const std::vector<Event>& events, const std::string& action) {
    int n = 0;
    for (const Event& e : events) n += e.action == action;
    return n;
}

std::string Describe(const std::vector<std::string>& extras) {
    std::string s = "[";
    for (const auto& x : extras) s += (s.size() > 1 ? ", " : "") + x;
    return s + "]";
}


class StatisticsEventsRunTest : public ::testing::Test, protected SceneDriver {
protected:
    StatisticsEventsRunTest() : SceneDriver(scene) {}
    void SetUp() override {
        db = dir.File("server.db");
        // Unlimited second chances; an interstitial only at the first game over.
        const std::string values =
            dir.Write("remote-config.json", R"({"second_chance_times": -1, "Interstitial_Interval_Times": 100})");
        ASSERT_TRUE(server.Start({"--db", db, "--remote-config", values, "--ad-fill-delay-ms", "0"},
                                 dir.File("server.err")));
        const std::string host = "127.0.0.1:" + std::to_string(server.port);
        saved = BuildSettings::Current();
        BuildSettings settings = saved;
        settings.statisticsHost = settings.leaderboardHost = settings.identityHost = host;
        BuildSettings::SetCurrent(settings);
        login = std::make_unique<HouseSocialLogin>(HouseSocialLogin::Settings{host, nullptr});
        ads = std::make_unique<HouseAdSdk>(HouseAdSdk::Settings{host, nullptr});
        promo = std::make_unique<HouseCrossPromoSdk>(HouseCrossPromoSdk::Settings{host, nullptr});
        remote = std::make_unique<HttpRemoteConfig>(HttpRemoteConfig::Settings{host, nullptr, ""});
        SocialLoginSdk::SetDefault(login.get());
        AdSdk::SetDefault(ads.get());
        CrossPromoSdk::SetDefault(promo.get());
        RemoteConfigSdk::SetDefault(remote.get());
        // The ads' calls to action would start a browser.
        UrlOpener::SetBackend(&urls);
        FacebookManager::userID.reset();
        FacebookManager::tokenString.reset();
    }
    void TearDown() override {
        if (loaded) scene.Unload();
        scene.SetSettingsStore(nullptr);
        UrlOpener::SetBackend(nullptr);
        SocialLoginSdk::SetDefault(nullptr);
        InstallOfflineServices();
        BuildSettings::SetCurrent(saved);
        LeaderBoardModel::Instance().OnUploadResult.Clear();
    }

    void Load() {
        store.SetInt(LevelManager::CurrentLevelIndexKey, STORED_LEVEL_INDEX);
        scene.SetSettingsStore(&store);
        std::string error;
        ASSERT_TRUE(BuildShippedScene(scene, error)) << error;
        death = &scene.CreateGameObject("DeathInUpdate").AddComponent<DeathInUpdate>();
        fall = &scene.CreateGameObject("DeathOutsideView").AddComponent<DeathInUpdate>();
        fall->outsideView = true;
        scene.Load();
        loaded = true;
        state = scene.FindWithTag("GameManager")->GetComponent<GameState>();
        reset = scene.FindWithTag("Player")->GetComponent<ResetPlayer>();
        scores = scene.FindObjectOfType<SessionScoreManager>(true);
        gameOver = scene.FindObjectOfType<GameOverPopup>(true);
        offer = scene.FindObjectOfType<SecondChanceManager>(true);
        adapter = scene.Find("AdsManager")->GetComponent<AdmobManager>();
        ASSERT_TRUE(state && reset && scores && gameOver && offer && adapter);
        death->state = fall->state = state;
        Step(40);
    }

    void Key(KeyCode key) {
        scene.input.PushKeyDown(key);
        Step();
    }
    GameObject* Dialog() { return Shown(HouseLoginDialog::OBJECT_NAME); }
    std::string Text(const std::string& name, GameObject* root) {
        GameObject* element = Under(*root, name);
        Label* label = element ? element->GetComponentInChildren<Label>(true) : nullptr;
        return label ? label->text() : std::string();
    }
    // A new account in the login dialog, through its code page.
    void RegisterInDialog(const std::string& name) {
        ASSERT_TRUE(StepUntil([&] { return Dialog() != nullptr; }));
        TapOn("NameField", Dialog());
        scene.input.PushText(name);
        Step();
        TapOn("Submit", Dialog());
        ASSERT_TRUE(StepUntil([&] { return Dialog() && Text("Message", Dialog()).find("code") != std::string::npos; }));
        TapOn("Submit", Dialog());
        ASSERT_TRUE(StepUntil([&] { return FacebookManager::IsLoggedIn(); }));
    }
    HouseAdOverlay* WaitForAd(HouseAdOverlay::Kind kind) {
        HouseAdOverlay* ad = nullptr;
        StepUntil([&] {
            ad = HouseAdOverlay::Showing(scene);
            return ad && ad->kind() == kind;
        });
        return ad && ad->kind() == kind ? ad : nullptr;
    }
    void StartRun() {
        Step(20);
        TapAt(270, 480);
        ASSERT_TRUE(StepUntil([&] { return state->IsInGame(); }));
        Step(30);
    }
    // A skin unlocked by the runs is announced over the frozen game; the player reads it.
    void DismissNotice() {
        auto* notice = scene.FindObjectOfType<ChallengeCompletedPopup>(true);
        Step(5);
        while (notice && notice->gameObject().activeInHierarchy()) {
            TapOn("OkButton", &notice->gameObject());
            StepUntil([&] { return !notice->gameObject().activeInHierarchy(); }, std::chrono::seconds(2));
        }
    }
    void WaitForGameOverScreen() {
        auto* notice = scene.FindObjectOfType<ChallengeCompletedPopup>(true);
        StepUntil([&] { return notice->gameObject().activeInHierarchy() || reset->isGameOverPopupShown(); });
        DismissNotice();
        ASSERT_TRUE(StepUntil([&] { return state->IsGameOver() && reset->isGameOverPopupShown(); }))
            << "in game " << state->IsInGame() << ", over " << state->IsGameOver() << ", offer "
            << offer->isSecondChancePopupShow << ", popup " << reset->isGameOverPopupShown() << ", time scale " << scene.time.timeScale;
    }

    QuietLog quiet;
    TempDir dir;
    ServerProcess server;
    std::string db;
    BuildSettings saved;
    // What the game opened in the browser, in order; nothing is launched.
    struct RecordingUrls : IUrlOpener {
        bool Open(const std::string& url) override {
            opened.push_back(url);
            return true;
        }
        std::vector<std::string> opened;
    } urls;
    std::unique_ptr<HouseSocialLogin> login;
    std::unique_ptr<HouseAdSdk> ads;
    std::unique_ptr<HouseCrossPromoSdk> promo;
    std::unique_ptr<HttpRemoteConfig> remote;
    MemorySettingsStore store;
    Scene scene;
    bool loaded = false;
    DeathInUpdate* death = nullptr;
    DeathInUpdate* fall = nullptr;  // a snake that fell out of the view
    GameState* state = nullptr;
    ResetPlayer* reset = nullptr;
    SessionScoreManager* scores = nullptr;
    GameOverPopup* gameOver = nullptr;
    SecondChanceManager* offer = nullptr;
    AdmobManager* adapter = nullptr;
};

TEST_F(StatisticsEventsRunTest, ScriptedPlaySendsEveryActionWithItsTypeAndExtras) {
    Load();
    ASSERT_TRUE(StepUntil([&] { return adapter->IsRewardedVideoLoaded() && adapter->IsInterstitialLoaded(); }));
    ASSERT_TRUE(StepUntil([&] { return FirebaseManager::Instance().GetSecondChanceTimes() == -1; }));

    // The menu's two toggles, off and on again.
    for (const char* toggle : {"SoundButton", "SoundButton", "VibrationButton", "VibrationButton"}) TapOn(toggle);

    // The skin shop, and the skin the player already wears picked again.
    SkinsPopup* shop = scene.FindObjectOfType<SkinsPopup>(true);
    ASSERT_NE(shop, nullptr);
    TapOn("SkinsButton");
    ASSERT_TRUE(StepUntil([&] { return shop->gameObject().activeInHierarchy(); }));
    TapOn("1", &shop->gameObject());
    TapOn("CloseButton", &shop->gameObject());
    ASSERT_TRUE(StepUntil([&] { return !shop->gameObject().activeSelf(); }));

    // Login from the menu, then logout.
    TapOn("LoginButton");
    RegisterInDialog("Ada");
    TapOn("LogoutButton");
    ASSERT_FALSE(FacebookManager::IsLoggedIn());

    // RATE opens the store page; INFO the privacy page, which counts nothing.
    TapOn("RateUsButton");
    TapOn("PrivacyButton");
    ASSERT_GE(urls.opened.size(), 2u);
    EXPECT_EQ(urls.opened[urls.opened.size() - 2],
              BuildSettings::Current().storePageUrl + "?id=com.farrowlight.pelmora");
    EXPECT_EQ(urls.opened.back(), BuildSettings::Current().privacyPolicyUrl);

    // The leaderboard, opened and closed.
    LeaderBoardScroller* board = scene.FindObjectOfType<LeaderBoardScroller>(true);
    ASSERT_NE(board, nullptr);
    TapOn("LeaderboardButton");
    ASSERT_TRUE(StepUntil([&] { return board->gameObject().activeInHierarchy(); }));
    TapOn("CloseButton", &board->gameObject());
    ASSERT_TRUE(StepUntil([&] { return !board->gameObject().activeInHierarchy(); }));

#if PELMORA_DEVELOPMENT_BUILD
    // The ad test panel: a banner that shows itself when loaded, is tapped, and is asked
    // to show once more; a rewarded video closed before its end.
    Key(KeyCode::F9);
    AdsTester* tester = scene.FindObjectOfType<AdsTester>(true);
    ASSERT_TRUE(tester && tester->isOpen());
    GameObject* panel = tester->panel.Get();
    TapOn("RequestBanner", panel);
    ASSERT_NE(WaitForAd(HouseAdOverlay::Kind::Banner), nullptr);
    TapOn("Banner", &HouseAdOverlay::Showing(scene)->gameObject());
    TapOn("ShowBanner", panel);
    TapOn("ShowRewardedVideo", panel);
    HouseAdOverlay* skipped = WaitForAd(HouseAdOverlay::Kind::Rewarded);
    ASSERT_NE(skipped, nullptr);
    Step(30);
    TapOn("Close", &skipped->gameObject());
    ASSERT_TRUE(StepUntil([&] { return tester->lastOutcome() == AdsTester::Outcome::Skipped; }));
    ASSERT_TRUE(StepUntil([&] { return adapter->IsRewardedVideoLoaded(); }));
    Key(KeyCode::F9);
    ASSERT_FALSE(tester->isOpen());
#endif

    // Run 1: a death inside the view is revived by a video watched to its end (its call
    // to action tapped on the way), and the next one declines the offer.
    StartRun();
    offer->isLevelUp = true;
    death->armed = true;
    Step();
    ASSERT_TRUE(offer->isSecondChancePopupShow);
    Step(30);
    TapOn("WatchButton", &offer->secondChancePopup->gameObject());
    HouseAdOverlay* video = WaitForAd(HouseAdOverlay::Kind::Rewarded);
    ASSERT_NE(video, nullptr);
    TapOn("Cta", &video->gameObject());
    ASSERT_TRUE(StepUntil([&] { return video->rewardEarned(); }));
    TapOn("Close", &video->gameObject());
    ASSERT_TRUE(StepUntil([&] { return !offer->isSecondChancePopupShow && state->IsInGame(); }));
    Step(30);
    scores->OnPerfectWave(Vector3(0.0f), 100);
    offer->isLevelUp = true;
    death->armed = true;
    Step();
    ASSERT_TRUE(offer->isSecondChancePopupShow);
    Step(30);
    TapOn("SkipButton", &offer->secondChancePopup->gameObject());
    ASSERT_TRUE(StepUntil([&] { return state->IsGameOver(); }));
    // The first game over brings the interstitial; its call to action is tapped.
    HouseAdOverlay* interstitial = WaitForAd(HouseAdOverlay::Kind::Interstitial);
    ASSERT_NE(interstitial, nullptr);
    TapOn("Cta", &interstitial->gameObject());
    TapOn("Close", &interstitial->gameObject());
    WaitForGameOverScreen();
    // Logged out on an empty board: rank 1, and the continue control invites a login,
    // which the player turns down; the next game starts.
    ASSERT_TRUE(StepUntil([&] { return gameOver->ratingStringText == 1; }));
    TapOn("Continue", &gameOver->gameObject());
    ASSERT_TRUE(StepUntil([&] { return Shown("FBLoginPopup") != nullptr; })) << "the top-ten invitation";
    TapOn("DeclineButton", Shown("FBLoginPopup"));
    ASSERT_TRUE(StepUntil([&] { return state->IsInGame() || !gameOver->gameObject().activeInHierarchy(); }));

    // Run 2: the snake leaves the view; a better score is in the top ten again, and this
    // time the invitation's login is taken.
    if (!state->IsInGame()) StartRun();
    Step(30);
    scores->OnPerfectWave(Vector3(0.0f), 300);
    fall->armed = true;
    Step();
    WaitForGameOverScreen();
    ASSERT_TRUE(StepUntil([&] { return gameOver->ratingStringText == 1; }));
    TapOn("Continue", &gameOver->gameObject());
    DismissNotice();
    if (!Shown("FBLoginPopup")) TapOn("Continue", &gameOver->gameObject());
    ASSERT_TRUE(StepUntil([&] { return Shown("FBLoginPopup") != nullptr; })) << "the top-ten invitation";
    TapOn("LoginButton", Shown("FBLoginPopup"));
    RegisterInDialog("Bea");
    ASSERT_TRUE(StepUntil([&] { return Shown("FBLoginPopup") == nullptr; }));
    TapOn("Continue", &gameOver->gameObject());
    ASSERT_TRUE(StepUntil([&] { return state->IsInGame(); }));

    // Every event but the quit's is in; then the app quits.
    ASSERT_TRUE(StepUntil([&] { return CountOf(StoredEvents(db), "fb_login_success") == 2; }));
    scene.SendApplicationQuit();
    ASSERT_TRUE(StepUntil([&] { return CountOf(StoredEvents(db), "use_time") == 1; }));
    Step(30);  // stragglers

    const std::string level = std::to_string(STORED_LEVEL_INDEX + 1);
#if PELMORA_DEVELOPMENT_BUILD
    const int panelVideos = 1;  // the panel's video, closed early
#else
    const int panelVideos = 0;
#endif
    struct Expected {
        const char* type;
        const char* action;
        std::vector<std::string> extras;  // each event carries these, or the alternative
        std::vector<std::string> alternative;
        int count;  // events of the action
    };
    const std::vector<Expected> table = {
        {"app_env", "app_open", {}, {}, 1},
        {"app_env", "new_install", {}, {}, 1},
        {"main_func_env", "game_start", {level}, {}, 1},
        {"main_func_env", "game_restart", {level}, {}, 2},
        {"main_func_env", "death_hit", {}, {}, 1},
        {"main_func_env", "death_quit", {}, {}, 1},
        {"main_func_env", "click_rateus", {}, {}, 1},
        {"main_func_env", "click_leaderboard", {}, {}, 1},
        {"main_func_env", "click_virbrate", {"False"}, {"True"}, 2},
        {"main_func_env", "click_sound", {"False"}, {"True"}, 2},
        {"main_func_env", "click_skin_shop", {}, {}, 1},
        {"main_func_env", "click_switch_ball", {}, {}, 1},
        {"main_func_env", "click_fb_login", {}, {}, 2},
        {"main_func_env", "fb_login_success", {}, {}, 2},
        {"main_func_env", "fb_logout", {}, {}, 1},
        {"main_func_env", "fb_dialog_show", {}, {}, 2},
        {"main_func_env", "fb_dialog_login_click", {}, {}, 1},
        {"main_func_env", "fb_dialog_quit", {}, {}, 1},
        {"ad_env", "click_reward_skip", {}, {}, 1},
        {"ad_env", "reward_show", {"HouseAdapter"}, {}, 1 + panelVideos},
        {"ad_env", "reward_click", {"HouseAdapter"}, {}, 1},
        {"ad_env", "reward_skip", {"HouseAdapter"}, {}, panelVideos},
        {"ad_env", "interstitial_show", {"HouseAdapter"}, {}, 1},
        {"ad_env", "interstitial_click", {"HouseAdapter"}, {}, 1},
#if PELMORA_DEVELOPMENT_BUILD
        {"ad_env", "banner_show", {"HouseAdapter"}, {}, 2},
        {"ad_env", "banner_click", {"HouseAdapter"}, {}, 1},
#endif
    };
    const std::vector<Event> events = StoredEvents(db);
    for (const Expected& row : table) {
        SCOPED_TRACE(row.action);
        int n = 0, first = 0, second = 0;
        for (const Event& e : events) {
            if (e.action != row.action) continue;
            ++n;
            EXPECT_EQ(e.type, row.type);
            if (e.extras == row.extras) {
                ++first;
            } else if (!row.alternative.empty() && e.extras == row.alternative) {
                ++second;
            } else {
                ADD_FAILURE() << "extras " << Describe(e.extras) << ", expected " << Describe(row.extras);
            }
        }
        EXPECT_EQ(n, row.count);
        if (!row.alternative.empty()) {
            EXPECT_EQ(first, second) << "each state once per two taps";
        }
    }
    // The quit carries the seconds played, which the test cannot know exactly.
    for (const Event& e : events) {
        if (e.action != "use_time") continue;
        EXPECT_EQ(e.type, "app_env");
        ASSERT_EQ(e.extras.size(), 1u);
        EXPECT_NE(e.extras[0].find_first_of("0123456789"), std::string::npos);
        EXPECT_EQ(e.extras[0].find_first_not_of("0123456789"), std::string::npos) << e.extras[0];
    }
    // Nothing the table does not name.
    for (const Event& e : events) {
        bool known = e.action == "use_time";
        for (const Expected& row : table) known = known || e.action == row.action;
        EXPECT_TRUE(known) << e.type << "/" << e.action;
    }
}

// A later launch with both settings off and a skin chosen earlier: setting the toggles
// and wearing the stored skin again are no player's doing and send nothing.
TEST_F(StatisticsEventsRunTest, RestoringStoredSettingsAndSkinAtStartSendsNoClickEvents) {
    store.SetInt("IsSoundOn", 0);
    store.SetInt("IsVibrationOn", 0);
    store.SetInt("selectedSkin", 1);
    store.SetInt(InitStatistic::KEY_APP_NEW_INSTALL, 1);
    Load();
    ASSERT_TRUE(StepUntil([&] { return CountOf(StoredEvents(db), "app_open") == 1; }));
    Step(60);
    TapOn("LeaderboardButton");  // a later event: everything sent before it is in
    ASSERT_TRUE(StepUntil([&] { return CountOf(StoredEvents(db), "click_leaderboard") == 1; }));
    std::vector<std::string> actions;
    for (const Event& e : StoredEvents(db)) actions.push_back(e.action);
    std::sort(actions.begin(), actions.end());
    EXPECT_EQ(actions, (std::vector<std::string>{"app_open", "click_leaderboard"}));
}

}  // namespace
