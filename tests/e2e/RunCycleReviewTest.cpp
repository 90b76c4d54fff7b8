// The run cycle in the built game scene, driven as a player would with taps on the
// screens: start, play, level target, finish line, slow-down, popup, continue, speed-up,
// a death with an offer that is declined, game over, restart in the same level, a death
// without an offer, game over, restart. After every path the game must be left running
// (time scale 1, taps on, nothing left open), every freeze must hold while its screen is
// up, and every death must end the run once. The ads are the game's own facade and
// adapter over a test-driven ad SDK.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ads/AdsManager.h"
#include "platform/ads/AdSdk.h"
#include "flow/GameState.h"
#include "flow/LevelManager.h"
#include "flow/LevelProgress.h"
#include "flow/LevelUpViewManager.h"
#include "flow/ResetPlayer.h"
#include "online/FBLoginPopup.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/ui/RectTransform.h"
#include "player/PlayerController.h"
#include "player/PlayerLiveCalculator.h"
#include "player/ScoreComponent.h"
#include "scene/GameScene.h"
#include "support/FakeAdSdk.h"
#include "support/GameSceneRig.h"
#include "support/OfflineServices.h"
#include "support/QuietLog.h"
#include "track/PerfectTransitionHandler.h"
#include "ui/GameOverPopup.h"
#include "ui/SecondChanceManager.h"
#include "ui/SecondChancePopup.h"
#include "ui/UIElementGroup.h"
#include "ui/WaitForBeginPopup.h"

namespace {

constexpr float STEP = 1.0f / 60.0f;

class RunCycleReviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        AdSdk::SetDefault(&fake);
        std::string error;
        ASSERT_TRUE(BuildShippedScene(scene, error)) << error;
        death = &scene.CreateGameObject("DeathInUpdate").AddComponent<DeathInUpdate>();
        scene.Load();
        Step();
        player = scene.FindWithTag("Player");
        ASSERT_NE(player, nullptr);
        controller = player->GetComponent<PlayerController>();
        reset = player->GetComponent<ResetPlayer>();
        live = player->GetComponent<PlayerLiveCalculator>();
        perfect = player->GetComponent<PerfectTransitionHandler>();
        GameObject* gm = scene.FindWithTag("GameManager");
        state = gm->GetComponent<GameState>();
        view = gm->GetComponent<LevelUpViewManager>();
        progress = scene.FindWithTag("LevelProgress")->GetComponent<LevelProgress>();
        levels = progress->_levelManager.Get();
        offer = progress->_secondChanceManager.Get();
        over = reset->gameOverPopup.Get();
        ASSERT_TRUE(controller && reset && live && perfect && state && view && progress && levels && offer && over);
        popup = offer->secondChancePopup.Get();
        ASSERT_NE(popup, nullptr);
        ads = offer->_adsManager.Get();
        ASSERT_NE(ads, nullptr);
        death->state = state;
        state->OnGameOverEvent.Subscribe([this] { ++gameOvers; });
        popup->ShowFinishedEvent.Subscribe([this] { ++offersShown; });
        over->_uiElementGroup->ShowFinishEvent.Subscribe([this] { ++gameOverScreensShown; });
    }

    void TearDown() override {
        scene.Unload();
        InstallOfflineServices();
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) scene.Step(STEP);
    }
    template <typename Done>
    bool StepUntil(Done done, int limit = 600) {
        for (int i = 0; i < limit && !done(); ++i) Step();
        return done();
    }
    void TapAt(float x, float y) {
        scene.input.PushPointerDown(x, y);
        Step();
        scene.input.PushPointerUp(x, y);
        Step();
    }
    void TapOn(const GameObject& element) {
        const UiRect r = element.GetComponent<RectTransform>()->screenRect();
        TapAt(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
    }
    void PressBackKey() {
        scene.input.PushKeyDown(KeyCode::Escape);
        Step();
    }
    // The ad network has a rewarded video ready.
    void VideoReady() {
        if (!fake.video.loaded) fake.video.CompleteLoad(true);
    }

    void StartFirstRun() {
        Step(30);
        TapAt(270, 480);
        ASSERT_TRUE(StepUntil([&] { return state->IsInGame(); }));
    }
    // The level's target collected, the finish line put just ahead of the head, crossed,
    // and the popup's continue button pressed once the game has frozen.
    void LevelUpThroughThePopup() {
        live->UpdateGameScore(levels->TargetHpForLevelUp());
        GameObject* line = view->_finishLine.Get();
        ASSERT_TRUE(line->activeSelf()) << "the finish line comes out at the target";
        Vector3 at = line->transform().position();
        at.y = player->transform().position().y + 1.5f;
        line->transform().SetPosition(at);
        ASSERT_TRUE(StepUntil([&] { return progress->isWaitingForNextLevel(); }, 900)) << "the level-up freezes the game";
        EXPECT_EQ(scene.time.timeScale, 0.0f);
        Step(40);  // the popup animates in on unscaled time
        GameObject* button = Under(progress->levelUpPopup->gameObject(), "ContinueButton");
        ASSERT_NE(button, nullptr);
        TapOn(*button);
        ASSERT_FALSE(progress->isWaitingForNextLevel()) << "the continue button was pressed";
        ASSERT_TRUE(StepUntil([&] { return !progress->isNextLevelStarted() && !progress->IsOnLevelUpProcess(); }));
    }
    void Die() {
        SecondChanceManager::isPlayerOutsideCameraView = false;
        state->RequestGameOver();
        Step();
    }
    void WaitForOffer(int shownBefore) {
        ASSERT_TRUE(offer->isSecondChancePopupShow);
        ASSERT_TRUE(StepUntil([&] { return offersShown > shownBefore; }));
    }
    void TapSkipOnceItShows() {
        GameObject* skip = popup->skipBtn.Get();
        ASSERT_TRUE(StepUntil([&] { return skip->activeInHierarchy(); }));
        TapOn(*skip);
    }
    // A death; with an offer it is declined with the skip control once that shows.
    void DieAndReachGameOverScreen(bool expectOffer) {
        const int shownBefore = offersShown;
        Die();
        EXPECT_EQ(offer->isSecondChancePopupShow, expectOffer);
        if (expectOffer) {
            WaitForOffer(shownBefore);
            EXPECT_EQ(scene.time.timeScale, 0.0f);
            TapSkipOnceItShows();
        }
        ASSERT_TRUE(StepUntil([&] { return state->IsGameOver() && !offer->isSecondChancePopupShow; }));
        ASSERT_TRUE(StepUntil([&] { return reset->isGameOverPopupShown(); })) << "the screen takes its tap";
        Step(30);  // the screen animates in on unscaled time
    }
    void TapToPlayAgain() {
        TapAt(270, 480);
        ASSERT_TRUE(StepUntil([&] { return state->IsInGame(); }));
        Step(30);
    }
    // What every path must leave behind once play goes on.
    void ExpectPlaying(const char* where) {
        SCOPED_TRACE(where);
        EXPECT_TRUE(state->IsInGame());
        EXPECT_EQ(scene.time.timeScale, 1.0f);
        EXPECT_TRUE(controller->isTouchOn);
        EXPECT_FALSE(progress->IsOnLevelUpProcess());
        EXPECT_FALSE(offer->isSecondChancePopupShow);
        EXPECT_FALSE(popup->gameObject().activeInHierarchy());
        EXPECT_FALSE(offer->waitForBeginPopup->gameObject().activeInHierarchy());
        EXPECT_FALSE(progress->levelUpPopup->gameObject().activeInHierarchy());
        EXPECT_FALSE(over->gameObject().activeInHierarchy());
        EXPECT_FALSE(over->fBLoginPopup->gameObject().activeInHierarchy());
    }

    QuietLog quiet;  // statistics go nowhere in tests
    FakeAdSdk fake;  // outlives the scene
    Scene scene;
    AdsManager* ads = nullptr;
    DeathInUpdate* death = nullptr;
    GameObject* player = nullptr;
    PlayerController* controller = nullptr;
    ResetPlayer* reset = nullptr;
    PlayerLiveCalculator* live = nullptr;
    PerfectTransitionHandler* perfect = nullptr;
    GameState* state = nullptr;
    LevelUpViewManager* view = nullptr;
    LevelProgress* progress = nullptr;
    LevelManager* levels = nullptr;
    SecondChanceManager* offer = nullptr;
    SecondChancePopup* popup = nullptr;
    GameOverPopup* over = nullptr;
    int gameOvers = 0, offersShown = 0, gameOverScreensShown = 0;
};

TEST_F(RunCycleReviewTest, TheWholeCycleLeavesTheGameRunningAfterEveryPath) {
    StartFirstRun();
    ExpectPlaying("first run");

    LevelUpThroughThePopup();
    ExpectPlaying("after the level-up");
    EXPECT_EQ(levels->CurrentLevelIndex(), 1);
    EXPECT_TRUE(offer->isLevelUp);

    DieAndReachGameOverScreen(true);  // a level-up in the run: the death is offered a revive
    EXPECT_EQ(gameOvers, 1);
    EXPECT_EQ(offersShown, 1);
    EXPECT_EQ(gameOverScreensShown, 1);
    EXPECT_EQ(scene.time.timeScale, 1.0f);
    TapToPlayAgain();
    ExpectPlaying("after the first restart");
    EXPECT_EQ(levels->CurrentLevelIndex(), 1) << "the next run is in the same level";

    DieAndReachGameOverScreen(false);  // nothing collected and no level-up: no offer
    EXPECT_EQ(gameOvers, 2);
    EXPECT_EQ(offersShown, 1);
    EXPECT_EQ(gameOverScreensShown, 2);
    TapToPlayAgain();
    ExpectPlaying("after the second restart");
    EXPECT_EQ(levels->CurrentLevelIndex(), 1);
}

// Each way out of an offer, taken three times in a row: the game goes on (or ends once)
// and nothing stays subscribed to the panel or the video for the next offer.
enum class OfferOutcome { Decline, PaidVideo, UnpaidVideo };

class RunCycleReviewOfferTest : public RunCycleReviewTest, public ::testing::WithParamInterface<OfferOutcome> {};

TEST_P(RunCycleReviewOfferTest, EveryWayOutOfTheOfferCanBeTakenAgain) {
    const OfferOutcome outcome = GetParam();
    StartFirstRun();
    const std::size_t panelListeners = popup->HideFinishedEvent.ListenerCount();
    const std::size_t finishedListeners = ads->RewardedVideoFinishedEvent.ListenerCount();
    const std::size_t loadedListeners = ads->RewardedVideoLoadedEvent.ListenerCount();
    ScoreComponent* head = player->GetComponent<ScoreComponent>();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        offer->isLevelUp = true;
        const int livesBefore = head->GetScore();
        const int overBefore = gameOvers;
        if (outcome != OfferOutcome::Decline) VideoReady();
        Die();
        WaitForOffer(round);
        if (outcome == OfferOutcome::Decline) {
            TapSkipOnceItShows();
        } else {
            const int shows = fake.video.shows;
            TapOn(*Under(popup->gameObject(), "WatchButton"));
            ASSERT_EQ(fake.video.shows, shows + 1) << "the watch button shows the video";
            Step(20);  // the player watches
            if (outcome == OfferOutcome::PaidVideo) fake.video.Reward();
            fake.video.Close();
        }
        ASSERT_TRUE(StepUntil([&] { return !offer->isSecondChancePopupShow; }));
        // Play goes on from here and may cost segments: the revive's four are counted now.
        if (outcome == OfferOutcome::PaidVideo) {
            EXPECT_EQ(head->GetScore(), livesBefore + 4);
        }
        Step(10);
        EXPECT_EQ(scene.time.timeScale, 1.0f);
        EXPECT_TRUE(controller->isTouchOn);
        EXPECT_EQ(popup->HideFinishedEvent.ListenerCount(), panelListeners);
        EXPECT_EQ(ads->RewardedVideoFinishedEvent.ListenerCount(), finishedListeners);
        EXPECT_EQ(ads->RewardedVideoLoadedEvent.ListenerCount(), loadedListeners);
        EXPECT_FALSE(offer->waitForBeginPopup->HideFinishedEvent.HasListeners());
        if (outcome == OfferOutcome::PaidVideo) {
            ExpectPlaying("revived");
            EXPECT_EQ(gameOvers, overBefore);
        } else {
            EXPECT_EQ(gameOvers, overBefore + 1) << "the run ends once";
            ASSERT_TRUE(StepUntil([&] { return reset->isGameOverPopupShown(); }));
            Step(30);
            TapToPlayAgain();
            ExpectPlaying("restarted");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Outcomes, RunCycleReviewOfferTest,
                         ::testing::Values(OfferOutcome::Decline, OfferOutcome::PaidVideo, OfferOutcome::UnpaidVideo),
                         [](const ::testing::TestParamInfo<OfferOutcome>& info) {
                             switch (info.param) {
                                 case OfferOutcome::Decline: return std::string("Decline");
                                 case OfferOutcome::PaidVideo: return std::string("PaidVideo");
                                 case OfferOutcome::UnpaidVideo: return std::string("UnpaidVideo");
                             }
                             return std::string("Unknown");
                         });

// The offer pushes its decline onto the back-key stack; the device back key (Escape)
// must reach it, as it reaches any open panel.
TEST_F(RunCycleReviewTest, TheBackKeyDeclinesTheOffer) {
    StartFirstRun();
    offer->isLevelUp = true;  // qualifies whatever the percentage
    Die();
    WaitForOffer(0);
    PressBackKey();
    EXPECT_TRUE(StepUntil([&] { return state->IsGameOver(); }, 120)) << "the back key declined the offer";
    EXPECT_FALSE(offer->isSecondChancePopupShow);
    EXPECT_EQ(scene.time.timeScale, 1.0f);
}

// The level-up's freeze and the offer's freeze must hold for as long as their screen is
// up, also when the head has just swung through a gap and the perfect transition's slow
// motion is still easing the time scale back towards 1.
enum class Freeze { LevelUp, Offer };

class RunCycleReviewFreezeTest : public RunCycleReviewTest, public ::testing::WithParamInterface<Freeze> {};

TEST_P(RunCycleReviewFreezeTest, FreezesHoldAgainstAPerfectTransitionsSlowMotion) {
    StartFirstRun();
    if (GetParam() == Freeze::LevelUp) {
        levels->OnLevelUp();
        Step(8);  // early in the slow-down, where taps still swing the head
        perfect->StartPerfectTransition(0.3f);
        ASSERT_TRUE(StepUntil([&] { return progress->isWaitingForNextLevel(); }));
    } else {
        perfect->StartPerfectTransition(0.3f);
        Step(10);
        offer->isLevelUp = true;
        death->armed = true;  // the death comes from within the frame, as in play
        Step();
        ASSERT_TRUE(offer->isSecondChancePopupShow);
    }
    float highest = scene.time.timeScale;
    for (int i = 0; i < 90; ++i) {
        Step();
        highest = std::max(highest, scene.time.timeScale);
    }
    EXPECT_EQ(highest, 0.0f) << "the game ran on behind the screen";
}

INSTANTIATE_TEST_SUITE_P(Screens, RunCycleReviewFreezeTest, ::testing::Values(Freeze::LevelUp, Freeze::Offer),
                         [](const ::testing::TestParamInfo<Freeze>& info) {
                             return std::string(info.param == Freeze::LevelUp ? "LevelUpPopup" : "SecondChanceOffer");
                         });

// A death early in the level-up's slow-down is offered a revive (a level-up is in the
// run); the slow-down then ends while the offer is up. The offer must stay the screen on
// top: its skip control must still decline it.
TEST_F(RunCycleReviewTest, ADeathInTheSlowDownKeepsTheOfferOnTop) {
    StartFirstRun();
    levels->OnLevelUp();
    Step(10);
    ASSERT_TRUE(progress->isLevelUpStarted());
    Die();
    WaitForOffer(0);
    Step(60);  // longer than what is left of the slow-down
    EXPECT_FALSE(progress->levelUpPopup->gameObject().activeInHierarchy()) << "the level-up popup came up over the offer";
    TapSkipOnceItShows();
    EXPECT_TRUE(StepUntil([&] { return state->IsGameOver(); }, 120)) << "the skip control declined the offer";
}

// Two deaths reported for one snake (an obstacle's trigger has no state check) must end
// the run once: one "death" statistic, one game-over screen, one count towards easing.
TEST_F(RunCycleReviewTest, TwoRequestsForOneDeathEndTheRunOnce) {
    StartFirstRun();
    SecondChanceManager::isPlayerOutsideCameraView = false;
    state->RequestGameOver();  // no progress, no level-up: straight to game over
    state->RequestGameOver();
    Step();
    EXPECT_EQ(gameOvers, 1);
}

}  // namespace

