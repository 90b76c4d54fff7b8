// The ad facade over the real adapter and a test-driven SDK: the interstitial 0.5 s of
// game time after a game over and its pacing by the remote interval, the rewarded video's
// availability check that starts a load, and the adapter's events passed on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/AdmobManager.h"
#include "ads/AdsManager.h"
#include "flow/GameState.h"
#include "online/FirebaseManager.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "support/FakeAdSdk.h"
#include "support/QuietLog.h"

namespace {

constexpr float STEP = 1.0f / 60.0f;

class AdsManagerTest : public ::testing::Test {
protected:
    // The adapter gets its SDK before the scene loads, because AdsManager initialises the adapter
    // on its object as it awakes. The interval lives in a singleton that outlasts the scene, so it
    // is put back to its default here and again in TearDown.
    void SetUp() override {
        FirebaseManager::Instance().interstitialIntervalTimes = FirebaseManager::DEFAULT_INTERSTITIAL_INTERVAL_TIMES;
        state = &scene->CreateGameObject("GameManager").AddComponent<GameState>();
        GameObject& go = scene->CreateGameObject("AdsManager");
        admob = &go.AddComponent<AdmobManager>();
        admob->sdk = fake.get();
        ads = &go.AddComponent<AdsManager>();
        ads->_gameState = state;
        scene->Load();
        Step();
    }
    void TearDown() override {
        scene->Unload();
        FirebaseManager::Instance().interstitialIntervalTimes = FirebaseManager::DEFAULT_INTERSTITIAL_INTERVAL_TIMES;
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) scene->Step(STEP);
    }
    // Rounds to the nearest whole frame: 0.5 s becomes 30 steps, even where the float division
    // comes out slightly under 30.
    void StepFor(float seconds) { Step(static_cast<int>(seconds / STEP + 0.5f)); }
    // Sums over all interstitials made, because a shown one is replaced after its close and the
    // newest alone would forget the earlier shows.
    int Shows() const {
        int n = 0;
        for (const auto& i : fake->interstitials) n += i->shows;
        return n;
    }
    // A game over, given time for the delayed step, and the shown ad closed again.
    void GameOverAndWait() {
        state->currentState(GameState::State::InGame);
        state->currentState(GameState::State::GameOver);
        StepFor(AdsManager::INTERSTITIAL_DELAY + 0.1f);
        // An ad held back by pacing has no shows and is left open to use, still loaded, at a later
        // game over.
        if (FakeAdSdk::Interstitial* shown = fake->lastInterstitial(); shown && shown->shows > 0) {
            shown->Close();
            Step();  // the reload
        }
    }

    QuietLog quiet;
    // The SDK outlives the scene.
    std::unique_ptr<FakeAdSdk> fake = std::make_unique<FakeAdSdk>();
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    GameState* state = nullptr;
    AdmobManager* admob = nullptr;
    AdsManager* ads = nullptr;
};

TEST_F(AdsManagerTest, AwakeStartsTheAdapterFoundOnItsObject) {
    EXPECT_EQ(ads->admobManager(), admob);
    EXPECT_EQ(fake->initializations, 1);
    EXPECT_EQ(fake->interstitials.size(), 1u);
    EXPECT_EQ(fake->video.loads, 1);
}

TEST_F(AdsManagerTest, InterstitialsArePacedByTheRemoteIntervalOverGameOversWithOneLoaded) {
    struct Case {
        const char* name;
        int interval;
        int gameOvers;
        int unloadedAt;  // the game over (1-based) finding none loaded; 0: none such
        std::vector<int> shownAt;
    };
    // Every game over with an ad loaded counts. With interval 2, the first shows, 2 and 3 are held
    // back and 4 shows. If none is loaded at 2, that one does not count, so 3 and 4 are held back
    // and 5 shows.
    const Case cases[] = {
        {"interval 0", 0, 3, 0, {1, 2, 3}},
        {"interval 2", 2, 6, 0, {1, 4}},
        {"interval 2, none loaded at the second", 2, 6, 2, {1, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        // Replaces the scene before the SDK, so the old adapter is destroyed while the SDK it
        // points to still exists.
        scene = std::make_unique<Scene>();
        fake = std::make_unique<FakeAdSdk>();
        SetUp();
        // Must follow SetUp, which puts the default interval back.
        FirebaseManager::Instance().interstitialIntervalTimes = c.interval;
        std::vector<int> shownAt;
        for (int n = 1; n <= c.gameOvers; ++n) {
            FakeAdSdk::Interstitial* current = fake->lastInterstitial();
            // The current interstitial is still loading here, since the one shown at the game over
            // before was closed and replaced. Failing it leaves nothing to show.
            if (n == c.unloadedAt) {
                current->CompleteLoad(false);
            } else if (!current->IsLoaded()) {
                current->CompleteLoad(true);
            }
            const std::size_t made = fake->interstitials.size();
            const int before = Shows();
            GameOverAndWait();
            if (Shows() > before) shownAt.push_back(n);
            if (n == c.unloadedAt) {
                EXPECT_EQ(fake->interstitials.size(), made + 1) << "the game over starts a new load instead";
            }
        }
        EXPECT_EQ(shownAt, c.shownAt);
    }
}

TEST_F(AdsManagerTest, TheInterstitialWaitsHalfASecondOfGameTime) {
    fake->lastInterstitial()->CompleteLoad(true);
    state->currentState(GameState::State::GameOver);
    // 0.45 s is 27 frames, short of the delay; the 6 frames after it bring the total to 0.55 s,
    // just past it.
    StepFor(AdsManager::INTERSTITIAL_DELAY - 0.05f);
    EXPECT_EQ(Shows(), 0);
    StepFor(0.1f);
    EXPECT_EQ(Shows(), 1);

    // A game over while the game is frozen waits until it runs again.
    fake->lastInterstitial()->Close();
    Step();
    fake->lastInterstitial()->CompleteLoad(true);
    scene->time.timeScale = 0.0f;
    state->currentState(GameState::State::GameOver);
    // Three seconds of frames at time scale 0 add no game time, so the delay has not begun to run
    // down when the scale returns to 1.
    StepFor(3.0f);
    EXPECT_EQ(Shows(), 1);
    scene->time.timeScale = 1.0f;
    StepFor(AdsManager::INTERSTITIAL_DELAY + 0.05f);
    EXPECT_EQ(Shows(), 2);
}

TEST_F(AdsManagerTest, AskingForAVideoStartsOneLoadAndTheAdaptersEventsArePassedOn) {
    std::vector<bool> finished;
    int loaded = 0;
    ads->RewardedVideoFinishedEvent.Subscribe([&](bool ok) { finished.push_back(ok); });
    ads->RewardedVideoLoadedEvent.Subscribe([&] { ++loaded; });

    fake->video.CompleteLoad(false);  // the load of Init fails
    // The check has a side effect: finding no video, it asks for load 2. Asked again, it finds
    // that load under way and leaves it alone.
    EXPECT_FALSE(ads->IsAnyRewardedVideoAvailable());
    EXPECT_EQ(fake->video.loads, 2);
    EXPECT_FALSE(ads->IsAnyRewardedVideoAvailable());
    EXPECT_EQ(fake->video.loads, 2) << "no second load while one is under way";

    ads->ShowRewardedVideo();
    Step(30);
    EXPECT_EQ(fake->video.shows, 0);
    EXPECT_TRUE(finished.empty()) << "nothing shown, nothing reported";

    // From here the SDK reports on its own thread, so the loaded event needs a frame to come
    // through.
    fake->offThread = true;
    fake->video.CompleteLoad(true);
    EXPECT_EQ(loaded, 0) << "raised on the main thread, not the SDK's";
    Step();
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(ads->IsAnyRewardedVideoAvailable());
    EXPECT_EQ(fake->video.loads, 2);

    ads->ShowRewardedVideo();
    fake->video.Reward();
    fake->video.Close();
    // The adapter settles the outcome in the 13th frame after the close, even when the reward came
    // before it.
    Step(13);
    EXPECT_EQ(finished, (std::vector<bool>{true}));
}

TEST_F(AdsManagerTest, WithoutAnAdapterThereAreNoAdsAndNoCrash) {
    Scene bare;
    auto& lone = bare.CreateGameObject("AdsManager").AddComponent<AdsManager>();
    bare.Load();
    EXPECT_FALSE(lone.IsAnyRewardedVideoAvailable());
    lone.ShowRewardedVideo();
    lone.ShowInterstitial();
    // One second, longer than the interstitial's delay, so anything the calls above had put off
    // would have come due.
    for (int i = 0; i < 60; ++i) bare.Step(STEP);
    EXPECT_EQ(lone.admobManager(), nullptr);
}

}  // namespace
