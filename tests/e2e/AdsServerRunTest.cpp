// The shipped game scene against a real pelmora-server: house ads, the cross-promotion
// and the remote values come over loopback HTTP through the SDKs the game ships with.
// A qualifying death is revived by a rewarded video watched to its end; with second
// chances turned off remotely, a game over brings the paced interstitial and the
// cross-promotion panel; and the server keeps what the game reported.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <string>
#include <thread>

#include "ads/AdmobManager.h"
#include "ads/TapDaqManager.h"
#include "flow/GameState.h"
#include "online/FirebaseManager.h"
#include "platform/GameObject.h"
#include "platform/HttpRemoteConfig.h"
#include "platform/Scene.h"
#include "platform/Transform.h"
#include "platform/ads/AdSdk.h"
#include "platform/ads/CrossPromoSdk.h"
#include "platform/ads/HouseAdOverlay.h"
#include "platform/ads/HouseAdSdk.h"
#include "platform/ads/HouseCrossPromoSdk.h"
#include "platform/RemoteConfigSdk.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "player/PlayerController.h"
#include "player/ScoreComponent.h"
#include "support/GameSceneRig.h"
#include "support/OfflineServices.h"
#include "support/QuietLog.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "ui/SecondChanceManager.h"
#include "ui/SecondChancePopup.h"

namespace {

constexpr float STEP = 1.0f / 60.0f;

// Rows of the server's database matching a query with one count column; -1 on error.
int Count(const std::string& db, const std::string& sql) {
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        return -1;
    }
    sqlite3_stmt* statement = nullptr;
    int count = -1;
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        count = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    return count;
}

class AdsServerRunTest : public ::testing::Test {
protected:
    // The server with its remote values; the game's SDKs pointed at it.
    void StartServer(const std::string& remoteValues) {
        ASSERT_FALSE(dir.path().empty());
        db = dir.File("server.db");
        const std::string values = dir.Write("remote-config.json", remoteValues);
        ASSERT_TRUE(server.Start({"--db", db, "--remote-config", values}, dir.File("server.err")));
        const std::string host = "127.0.0.1:" + std::to_string(server.port);
        ads = std::make_unique<HouseAdSdk>(HouseAdSdk::Settings{host, nullptr});
        promo = std::make_unique<HouseCrossPromoSdk>(HouseCrossPromoSdk::Settings{host, nullptr});
        remote = std::make_unique<HttpRemoteConfig>(HttpRemoteConfig::Settings{host, nullptr, ""});
        AdSdk::SetDefault(ads.get());
        CrossPromoSdk::SetDefault(promo.get());
        RemoteConfigSdk::SetDefault(remote.get());
    }

    void BuildAndLoad() {
        std::string error;
        ASSERT_TRUE(BuildShippedScene(scene, error)) << error;
        death = &scene.CreateGameObject("DeathInUpdate").AddComponent<DeathInUpdate>();
        scene.Load();
        Step();
        GameObject* gm = scene.FindWithTag("GameManager");
        GameObject* player = scene.FindWithTag("Player");
        ASSERT_TRUE(gm && player);
        state = gm->GetComponent<GameState>();
        controller = player->GetComponent<PlayerController>();
        head = player->GetComponent<ScoreComponent>();
        adapter = scene.Find("AdsManager")->GetComponent<AdmobManager>();
        offer = scene.FindObjectOfType<SecondChanceManager>(true);
        promoPanel = scene.FindObjectOfType<TapDaqManager>(true);
        ASSERT_TRUE(state && controller && head && adapter && offer && promoPanel);
        death->state = state;
    }

    void TearDown() override {
        scene.Unload();
        InstallOfflineServices();
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) scene.Step(STEP);
    }
    // Frames until done() or the wall-clock limit: the answers come over the network.
    template <typename Done>
    bool StepUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    void TapOn(const GameObject& element) {
        const UiRect r = element.GetComponent<RectTransform>()->screenRect();
        const float x = r.x + r.width * 0.5f, y = r.y + r.height * 0.5f;
        scene.input.PushPointerDown(x, y);
        Step();
        scene.input.PushPointerUp(x, y);
        Step();
    }
    // qualifies: the run has had a level-up, so the death is offered a revive.
    void StartRunAndDie(bool qualifies) {
        Step(30);
        scene.input.PushPointerDown(270, 480);
        Step();
        scene.input.PushPointerUp(270, 480);
        ASSERT_TRUE(StepUntil([&] { return state->IsInGame(); }));
        Step(60);
        offer->isLevelUp = qualifies;
        death->armed = true;
        Step();
    }
    int Events(const std::string& format, const std::string& event) {
        return Count(db, "SELECT COUNT(*) FROM ad_events e JOIN ad_fills f ON f.id = e.fill_id WHERE f.format = '" +
                             format + "' AND e.event = '" + event + "'");
    }

    QuietLog quiet;
    TempDir dir;
    ServerProcess server;
    std::string db;
    std::unique_ptr<HouseAdSdk> ads;
    std::unique_ptr<HouseCrossPromoSdk> promo;
    std::unique_ptr<HttpRemoteConfig> remote;
    Scene scene;
    DeathInUpdate* death = nullptr;
    GameState* state = nullptr;
    PlayerController* controller = nullptr;
    ScoreComponent* head = nullptr;
    AdmobManager* adapter = nullptr;
    SecondChanceManager* offer = nullptr;
    TapDaqManager* promoPanel = nullptr;
};

TEST_F(AdsServerRunTest, AQualifyingDeathIsRevivedByAHouseVideoWatchedToItsEnd) {
    StartServer(R"({"second_chance_times": -1, "Interstitial_Interval_Times": 0})");
    BuildAndLoad();
    ASSERT_TRUE(StepUntil([&] { return adapter->IsRewardedVideoLoaded(); })) << "a rewarded video loads at start";

    StartRunAndDie(true);
    ASSERT_TRUE(offer->isSecondChancePopupShow) << "the death is offered a revive";
    SecondChancePopup* popup = offer->secondChancePopup.Get();
    ASSERT_NE(popup, nullptr);
    Step(30);
    EXPECT_TRUE(popup->videoImage->gameObject().activeSelf()) << "the watch button shows the video";
    EXPECT_TRUE(popup->isCountingDown());
    const int lives = head->GetScore();

    TapOn(*Under(popup->gameObject(), "WatchButton"));
    HouseAdOverlay* video = nullptr;
    ASSERT_TRUE(StepUntil([&] { return (video = HouseAdOverlay::Showing(scene)) != nullptr; }));
    EXPECT_EQ(video->kind(), HouseAdOverlay::Kind::Rewarded);
    EXPECT_EQ(scene.time.timeScale, 0.0f) << "the video plays over the frozen game";
    // The video runs on unscaled time; it pays only at its end.
    Step(60);
    EXPECT_FALSE(video->rewardEarned());
    ASSERT_TRUE(StepUntil([&] { return video->rewardEarned(); }));
    TapOn(*Under(video->gameObject(), "Close"));
    EXPECT_EQ(HouseAdOverlay::Showing(scene), nullptr);

    // 13 frames of settling, the panel's hide, then the 3-2-1 and the snake is back.
    ASSERT_TRUE(StepUntil([&] { return !offer->isSecondChancePopupShow; }));
    EXPECT_TRUE(state->IsInGame());
    EXPECT_EQ(head->GetScore(), lives + 4);
    EXPECT_EQ(scene.time.timeScale, 1.0f);
    EXPECT_TRUE(controller->isTouchOn);

    // The server kept the shown video and its reward; a new one is loading or loaded.
    ASSERT_TRUE(StepUntil([&] { return Events("rewarded", "reward") == 1; })) << Events("rewarded", "reward");
    EXPECT_EQ(Events("rewarded", "impression"), 1);
    EXPECT_EQ(Events("rewarded", "skip"), 0);
    EXPECT_TRUE(StepUntil([&] { return Count(db, "SELECT COUNT(*) FROM ad_fills WHERE format = 'rewarded'") == 2; }));
}

TEST_F(AdsServerRunTest, AVideoClosedEarlyDeclinesAndEndsTheRun) {
    StartServer(R"({"second_chance_times": -1, "Interstitial_Interval_Times": 0})");
    BuildAndLoad();
    ASSERT_TRUE(StepUntil([&] { return adapter->IsRewardedVideoLoaded(); }));
    StartRunAndDie(true);
    ASSERT_TRUE(offer->isSecondChancePopupShow);
    Step(30);
    TapOn(*Under(offer->secondChancePopup->gameObject(), "WatchButton"));
    HouseAdOverlay* video = nullptr;
    ASSERT_TRUE(StepUntil([&] { return (video = HouseAdOverlay::Showing(scene)) != nullptr; }));
    Step(60);
    TapOn(*Under(video->gameObject(), "Close"));
    ASSERT_TRUE(StepUntil([&] { return state->IsGameOver(); }, std::chrono::seconds(3))) << "no reward: the run ends";
    ASSERT_TRUE(StepUntil([&] { return Events("rewarded", "skip") == 1; }));
    EXPECT_EQ(Events("rewarded", "reward"), 0);
}

TEST_F(AdsServerRunTest, WithSecondChancesOffAGameOverShowsTheInterstitialAndTheCrossPromotion) {
    StartServer(R"({"second_chance_times": 0, "Interstitial_Interval_Times": 0})");
    BuildAndLoad();
    ASSERT_TRUE(StepUntil([&] { return FirebaseManager::Instance().GetSecondChanceTimes() == 0; }))
        << "the remote value arrives";
    ASSERT_TRUE(StepUntil([&] { return adapter->IsInterstitialLoaded(); }));

    // The native advert is asked for at the game's start; its picture must be in place
    // before the game over for the panel to come.
    Step(30);
    scene.input.PushPointerDown(270, 480);
    Step();
    scene.input.PushPointerUp(270, 480);
    ASSERT_TRUE(StepUntil([&] { return promoPanel->isTapdaqAdLoaded; })) << "the cross-promotion picture is placed";
    offer->isLevelUp = true;  // would qualify, but no second chance is allowed
    death->armed = true;
    Step();
    ASSERT_TRUE(state->IsGameOver()) << "no offer: game over at once";
    Step(20);
    EXPECT_EQ(HouseAdOverlay::Showing(scene), nullptr) << "the interstitial waits half a second";
    HouseAdOverlay* ad = nullptr;
    ASSERT_TRUE(StepUntil([&] { return (ad = HouseAdOverlay::Showing(scene)) != nullptr; }, std::chrono::seconds(2)));
    EXPECT_EQ(ad->kind(), HouseAdOverlay::Kind::Interstitial);
    EXPECT_TRUE(promoPanel->largeCrossPromoObject->gameObject().activeInHierarchy()) << "the panel slid in at the game over";
    TapOn(*Under(ad->gameObject(), "Close"));
    EXPECT_EQ(HouseAdOverlay::Showing(scene), nullptr);
    EXPECT_EQ(adapter->totalTimes, 1);

    // A native advert counts its impression when its picture is placed (one for the
    // configuration's request and one for the game start's).
    ASSERT_TRUE(StepUntil([&] { return Events("interstitial", "impression") == 1 && Events("native", "impression") >= 1; }))
        << Events("interstitial", "impression") << " " << Events("native", "impression");
    // The closed interstitial is replaced by a new load.
    EXPECT_TRUE(StepUntil([&] { return adapter->IsInterstitialLoaded(); }));
}

}  // namespace
