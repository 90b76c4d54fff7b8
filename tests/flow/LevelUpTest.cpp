// The level-up: the finish line put out when the level's target is reached, the head
// crossing it, the slow motion to a freeze with the popup, the continue button and the
// speed-up, and the progress bar with its flag. Real level manager, game state, live
// count and physics; the head's controller and the second-chance manager sit on
// inactive objects, so they never run and only their flags are read and written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/GameState.h"
#include "flow/LevelManager.h"
#include "flow/LevelProgress.h"
#include "flow/LevelUpViewManager.h"
#include "platform/BoxCollider2D.h"
#include "platform/CircleCollider2D.h"
#include "platform/FloatCurve.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiImage.h"
#include "player/PlayerController.h"
#include "player/PlayerLiveCalculator.h"
#include "player/ScoreComponent.h"
#include "support/AllocationCounter.h"
#include "support/QuietLog.h"
#include "support/SceneFixture.h"
#include "ui/SecondChanceManager.h"
#include "ui/UIElementGroup.h"

namespace {

const Color PROGRESS_BLUE{0.2f, 0.6f, 1.0f, 1.0f};
constexpr float HOLDER_Y = 5.0f;
constexpr float POPUP_SECONDS = 0.1f;  // show and hide, unscaled
constexpr int POPUP_FRAMES = 10;       // comfortably longer than one animation

class LevelUpTest : public SceneFixture {
protected:
    void SetUp() override {
        // Created in the game scene's order: the level manager hears a game over first.
        GameObject& levelObject = scene.CreateGameObject("LevelManager");
        levels = &levelObject.AddComponent<LevelManager>();

        GameObject& gm = scene.CreateGameObject("GameManager");
        gm.tag = "GameManager";
        state = &gm.AddComponent<GameState>();
        view = &gm.AddComponent<LevelUpViewManager>();

        player = &scene.CreateGameObject("Player");
        player->tag = "Player";
        player->transform().localPosition = Vector3(-2.0f, 0.0f, 0.0f);
        player->AddComponent<ScoreComponent>();
        live = &player->AddComponent<PlayerLiveCalculator>();
        player->AddComponent<CircleCollider2D>().radius = 0.5f;
        live->PlayerReachedFinishLineEvent.Subscribe([this] { ++crossings; });

        GameObject& holder = scene.CreateGameObject("CameraHolder");
        holder.transform().localPosition = Vector3(0.0f, HOLDER_Y, -20.0f);

        finishLine = &scene.CreateGameObject("FinishLineRoot");
        finishLine->transform().localPosition = Vector3(0.0f, -30.0f, 0.0f);
        GameObject& lineTrigger = scene.CreateGameObject("FinishLine", &finishLine->transform());
        lineTrigger.tag = "FinishLine";
        lineCollider = &lineTrigger.AddComponent<BoxCollider2D>();
        lineCollider->size = Vector2(6.0f, 0.3f);

        GameObject& sparks = scene.CreateGameObject("LevelUpParticle");
        particle = &sparks.AddComponent<ParticleSystem>();
        particle->burstCount = 8;

        levels->_playerLiveCalculator = live;
        levels->_gameState = state;
        view->_levelManager = levels;
        view->_finishLine = finishLine;
        view->_playerLiveCalculator = live;
        view->_levelUpParticle = particle;

        GameObject& bar = scene.CreateGameObject("LevelProgress");
        bar.tag = "LevelProgress";
        bar.AddComponent<RectTransform>();
        slider = &bar.AddComponent<Slider>();
        progress = &bar.AddComponent<LevelProgress>();
        flag = &scene.CreateGameObject("Flag", &bar.transform());
        flagRect = &flag->AddComponent<RectTransform>();
        flag->SetActive(false);

        popup = &scene.CreateGameObject("LevelUpPopup");
        popupGroup = &popup->AddComponent<UIElementGroup>();
        popupGroup->showDuration = popupGroup->hideDuration = POPUP_SECONDS;
        popup->SetActive(false);

        GameObject& asleep = scene.CreateGameObject("NeverActive");
        asleep.SetActive(false);
        controller = &asleep.AddComponent<PlayerController>();
        offer = &asleep.AddComponent<SecondChanceManager>();

        levelNumber = &scene.CreateGameObject("LevelNumber").AddComponent<Label>();
        currentLabel = &scene.CreateGameObject("CurrentLevel").AddComponent<Label>();
        nextLabel = &scene.CreateGameObject("NextLevel").AddComponent<Label>();
        nextBackground = &scene.CreateGameObject("NextBackground").AddComponent<UiImage>();
        nextBackground->color = PROGRESS_BLUE;

        // The level manager and game state are left for the bar to find.
        progress->levelUpPopup = popupGroup;
        progress->flagObject = flag;
        progress->levelNumberText = levelNumber;
        progress->currentLevelText = currentLabel;
        progress->nextLevelText = nextLabel;
        progress->nextLevelBackgound = nextBackground;
        progress->defaultProgressColor = PROGRESS_BLUE;
        progress->playerController = controller;
        progress->_secondChanceManager = offer;
        progress->fadeInStep = 0.05f;
        progress->levelUpFadeIn = FloatCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
        progress->fadeOutStep = 0.1f;
        progress->levelUpFadeOut = FloatCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
        progress->onNextLevel.Subscribe([this] { ++nextLevels; });

        levels->LevelUpEvent.Subscribe([this](int index) {
            levelUps.push_back(index);
            levelUpAt = scene.time.time;
        });
    }
    void TearDown() override { scene.Unload(); }

    void Load() {
        scene.Load();
        Step();
        progress->ResetScore();  // as the level score does when it starts
        Play();
    }
    void Play() { state->currentState(GameState::State::InGame); }
    float TimeScale() const { return scene.time.timeScale; }

    // Steps until the slow-down ends; its length in frames, and the first frame in
    // which taps were discarded.
    struct SlowDown {
        int frames = 0;
        int discardFrom = 0;
    };
    SlowDown RunSlowDown() {
        SlowDown s;
        while (progress->isLevelUpStarted() && s.frames < 100) {
            Step();
            ++s.frames;
            if (s.discardFrom == 0 && progress->IsOnLevelUpProcess()) s.discardFrom = s.frames;
        }
        return s;
    }
    void ReachTarget(int target = 3) {
        levels->TargetHpForLevelUp(target);
        live->GameScoreChangedEvent.Invoke(target);
    }
    // The head moved onto the line by hand; returns the scaled clock of that frame.
    double CrossLine() {
        Vector3 p = player->transform().position();
        p.y = finishLine->transform().position().y;
        player->transform().SetPosition(p);
        Step();
        return scene.time.time;
    }

    QuietLog quiet;  // partners absent on purpose (string wave, score system) log
    LevelManager* levels = nullptr;
    GameState* state = nullptr;
    LevelUpViewManager* view = nullptr;
    GameObject* player = nullptr;
    PlayerLiveCalculator* live = nullptr;
    GameObject* finishLine = nullptr;
    BoxCollider2D* lineCollider = nullptr;
    ParticleSystem* particle = nullptr;
    Slider* slider = nullptr;
    LevelProgress* progress = nullptr;
    GameObject* flag = nullptr;
    RectTransform* flagRect = nullptr;
    GameObject* popup = nullptr;
    UIElementGroup* popupGroup = nullptr;
    PlayerController* controller = nullptr;
    SecondChanceManager* offer = nullptr;
    Label* levelNumber = nullptr;
    Label* currentLabel = nullptr;
    Label* nextLabel = nullptr;
    UiImage* nextBackground = nullptr;

    int crossings = 0;
    int nextLevels = 0;
    std::vector<int> levelUps;
    double levelUpAt = -1.0;
};

TEST_F(LevelUpTest, SlowDownEasesToAFreezeAndDiscardsTapsFromItsMiddle) {
    Load();
    levels->OnLevelUp();
    ASSERT_TRUE(progress->isLevelUpStarted());

    Step(5);
    EXPECT_NEAR(TimeScale(), 0.75f, 1e-5f) << "the time scale follows the curve at the progress";
    EXPECT_FALSE(progress->IsOnLevelUpProcess());

    const SlowDown s = RunSlowDown();
    EXPECT_EQ(5 + s.discardFrom, 10) << "taps are discarded from the slow-down's 10th frame";
    // Single-precision steps of 0.05 may need one frame more than 20.
    EXPECT_GE(5 + s.frames, 20);
    EXPECT_LE(5 + s.frames, 21);
    EXPECT_EQ(TimeScale(), 0.0f);
    EXPECT_TRUE(progress->isWaitingForNextLevel());
    EXPECT_FLOAT_EQ(progress->sliderValue(), 1.0f) << "the bar is full while the popup is up";

    // Frozen until the player presses on.
    Step(120);
    EXPECT_EQ(TimeScale(), 0.0f);
    EXPECT_TRUE(progress->isWaitingForNextLevel());
    EXPECT_TRUE(progress->IsOnLevelUpProcess());
    EXPECT_TRUE(popup->activeSelf());
    EXPECT_FALSE(controller->isTouchOn) << "the shown popup takes the taps";
    EXPECT_EQ(nextLevels, 0);
}

TEST_F(LevelUpTest, PopupShowsTheCompletedLevelAndContinueMovesTheLabelsAndSpeedsUp) {
    Load();
    ASSERT_EQ(currentLabel->text(), "1");
    ASSERT_EQ(nextLabel->text(), "2");

    levels->OnLevelUp();  // index 0 -> 1
    EXPECT_EQ(nextBackground->color, Color::White()) << "the next level lights up during the slow-down";
    EXPECT_EQ(nextLabel->color, Color::Black());
    RunSlowDown();
    Step(POPUP_FRAMES);
    EXPECT_EQ(levelNumber->text(), "1");
    EXPECT_EQ(currentLabel->text(), "1") << "the labels wait for the continue button";

    progress->OnNextLevelButtonClickEditor();
    progress->OnNextLevelButtonClickEditor();  // a second press while the popup hides
    EXPECT_EQ(nextLevels, 1);
    EXPECT_EQ(currentLabel->text(), "2");
    EXPECT_EQ(nextLabel->text(), "3");
    EXPECT_EQ(nextBackground->color, PROGRESS_BLUE);
    EXPECT_EQ(nextLabel->color, Color::White());
    EXPECT_FLOAT_EQ(progress->sliderValue(), 0.0f) << "the new level starts empty";
    EXPECT_TRUE(progress->isNextLevelStarted());

    std::vector<float> scales;
    while (progress->isNextLevelStarted() && scales.size() < 50) {
        Step();
        scales.push_back(TimeScale());
    }
    EXPECT_GE(scales.size(), 10u);
    EXPECT_LE(scales.size(), 11u);
    EXPECT_NEAR(scales[4], 0.5f, 1e-5f);
    EXPECT_EQ(TimeScale(), 1.0f);

    Step(POPUP_FRAMES);
    EXPECT_FALSE(popup->activeSelf());
    EXPECT_FALSE(progress->IsOnLevelUpProcess());
    EXPECT_TRUE(controller->isTouchOn) << "the hidden popup gives the taps back";
    EXPECT_EQ(nextLevels, 1);
}

// The offer owns the time scale while it is up: the slow-down and speed-up keep
// counting but leave it at 0, and the popup's hide does not hand the taps back.
// A slow-down longer than the level manager's 0.3 s of game time: a pick-up in it would
// add to the old level's HP (the level score is reset only at the continue button) and
// could reach the new level's target before it has begun.
TEST_F(LevelUpTest, PickUpsBeforeTheContinueButtonDoNotCountTowardsTheNextLevel) {
    progress->fadeInStep = 0.02f;  // 50 frames, about 0.4 s of game time
    Load();
    int targetsReached = 0;
    levels->EnoughScoreToLevelUpEvent.Subscribe([&] { ++targetsReached; });
    ReachTarget(5);
    ASSERT_EQ(targetsReached, 1);
    levels->OnLevelUp();
    levels->TargetHpForLevelUp(6);  // the next row's target

    Step(45);
    ASSERT_GT(scene.time.time - levelUpAt, 0.3) << "the slow-down outlasts the level manager's delay";
    live->GameScoreChangedEvent.Invoke(5 + 2);  // old level's 5 plus a pick-up of 2
    RunSlowDown();
    Step(POPUP_FRAMES);
    progress->OnNextLevelButtonClickEditor();
    EXPECT_EQ(levels->CurrentTargetHp(), 0);
    EXPECT_FLOAT_EQ(progress->sliderValue(), 0.0f) << "the new level starts empty";
    EXPECT_EQ(targetsReached, 1) << "the next level's target is not reached before it began";

    Step(30);  // the speed-up: the new level counts again
    live->GameScoreChangedEvent.Invoke(2);
    EXPECT_EQ(levels->CurrentTargetHp(), 2);
}

// The offer owns the time scale: under it the slow-down counts on at time scale 0 but
// its freeze waits (the level-up popup would cover the offer) until a revive ends the
// offer; the speed-up under an offer leaves the time scale alone too.
TEST_F(LevelUpTest, SecondChanceOfferKeepsTheTimeScaleWhileTheSequenceCounts) {
    Load();
    offer->isSecondChancePopupShow = true;
    scene.time.timeScale = 0.0f;

    levels->OnLevelUp();
    for (int frame = 1; frame <= 10; ++frame) {
        Step();
        ASSERT_EQ(TimeScale(), 0.0f) << "slow-down frame " << frame;
    }
    EXPECT_TRUE(progress->IsOnLevelUpProcess()) << "the slow-down counts on under the offer";
    Step(30);
    EXPECT_EQ(TimeScale(), 0.0f);
    EXPECT_FALSE(progress->isWaitingForNextLevel()) << "no popup over the offer";
    EXPECT_FALSE(popup->activeSelf());

    // A revive ends the offer at normal time: the freeze follows at once.
    offer->isSecondChancePopupShow = false;
    scene.time.timeScale = 1.0f;
    Step();
    EXPECT_TRUE(progress->isWaitingForNextLevel());
    EXPECT_EQ(TimeScale(), 0.0f);
    Step(POPUP_FRAMES);

    progress->OnNextLevelButtonClickEditor();
    offer->isSecondChancePopupShow = true;
    for (int frame = 0; frame < 20; ++frame) {
        Step();
        ASSERT_EQ(TimeScale(), 0.0f) << "speed-up frame " << frame;
    }
    EXPECT_FALSE(progress->isNextLevelStarted());
    EXPECT_FALSE(popup->activeSelf());
    EXPECT_FALSE(controller->isTouchOn);
}

struct AbandonCase {
    const char* name;
    int slowDownFrames;  // -1: through the freeze into the speed-up
    bool offerShowing;
    float timeScaleAfter;
};

class LevelUpAbandonTest : public LevelUpTest, public ::testing::WithParamInterface<AbandonCase> {};

// A game over abandons the sequence and gives the time scale back, unless the offer
// holds it; the next level-up runs its full length again.
TEST_P(LevelUpAbandonTest, GameOverAbandonsTheSequence) {
    const AbandonCase& c = GetParam();
    Load();
    levels->OnLevelUp();
    if (c.slowDownFrames >= 0) {
        Step(c.slowDownFrames);
        ASSERT_TRUE(progress->isLevelUpStarted());
    } else {
        RunSlowDown();
        Step(POPUP_FRAMES);
        progress->OnNextLevelButtonClickEditor();
        Step(3);
        ASSERT_TRUE(progress->isNextLevelStarted());
    }
    if (c.offerShowing) {
        offer->isSecondChancePopupShow = true;
        scene.time.timeScale = 0.0f;
    }

    state->currentState(GameState::State::GameOver);
    Step();
    EXPECT_FALSE(progress->isLevelUpStarted());
    EXPECT_FALSE(progress->isNextLevelStarted());
    EXPECT_EQ(TimeScale(), c.timeScaleAfter);
    EXPECT_FALSE(progress->IsOnLevelUpProcess()) << "the next run must hear taps";
    EXPECT_EQ(currentLabel->text(), "2") << "the labels show the level reached";

    // The next run, and its level-up from the start of the slow-down.
    offer->isSecondChancePopupShow = false;
    scene.time.timeScale = 1.0f;
    Step(POPUP_FRAMES);
    state->currentState(GameState::State::Idle);
    Play();
    levels->OnLevelUp();
    const SlowDown s = RunSlowDown();
    EXPECT_EQ(s.discardFrom, 10);
    EXPECT_GE(s.frames, 20);
    EXPECT_TRUE(progress->isWaitingForNextLevel());
}

INSTANTIATE_TEST_SUITE_P(Phases, LevelUpAbandonTest,
                         ::testing::Values(AbandonCase{"EarlySlowDown", 5, false, 1.0f},
                                           AbandonCase{"SlowDownWithTapsDiscarded", 15, false, 1.0f},
                                           AbandonCase{"SpeedUp", -1, false, 1.0f},
                                           AbandonCase{"SlowDownUnderTheOffer", 15, true, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelUpTest, IdleHoldsTheSlowDownUntilTheRunGoesOn) {
    Load();
    levels->OnLevelUp();
    Step(5);
    state->currentState(GameState::State::Idle);
    Step(30);
    EXPECT_TRUE(progress->isLevelUpStarted());
    EXPECT_NEAR(TimeScale(), 0.75f, 1e-5f);
    Play();
    const SlowDown s = RunSlowDown();
    EXPECT_EQ(5 + s.discardFrom, 10);
    EXPECT_LE(5 + s.frames, 21);
}

TEST_F(LevelUpTest, LevelUpOutsideARunPlaysNoSlowDown) {
    Load();
    state->currentState(GameState::State::GameOver);
    levels->OnLevelUp();
    Step(30);
    EXPECT_FALSE(progress->isLevelUpStarted());
    EXPECT_EQ(TimeScale(), 1.0f);
}

TEST_F(LevelUpTest, FinishLineGoesTenAheadOfTheHolderAndIsReArmedEveryLevel) {
    Load();
    EXPECT_FALSE(finishLine->activeSelf()) << "no line before the target";

    ReachTarget();
    EXPECT_TRUE(finishLine->activeSelf());
    EXPECT_FLOAT_EQ(finishLine->transform().position().y, HOLDER_Y + 10.0f);
    EXPECT_FLOAT_EQ(finishLine->transform().position().x, 0.0f);
    EXPECT_TRUE(lineCollider->enabled());

    CrossLine();
    ASSERT_EQ(crossings, 1);
    EXPECT_FALSE(lineCollider->enabled()) << "the head switched it off";
    EXPECT_GT(particle->particleCount(), 0) << "the level-up effect plays at the crossing";
    StepFor(0.4f);
    ASSERT_EQ(levelUps, std::vector<int>{1});

    // The next level: the holder has moved on and the line comes out again, armed.
    RunSlowDown();
    Step(POPUP_FRAMES);
    progress->OnNextLevelButtonClickEditor();
    Step(30);
    scene.Find("CameraHolder")->transform().SetPosition(Vector3(0.0f, 40.0f, -20.0f));
    ReachTarget();
    EXPECT_FLOAT_EQ(finishLine->transform().position().y, 50.0f);
    EXPECT_TRUE(lineCollider->enabled());
    CrossLine();
    EXPECT_EQ(crossings, 2);

    state->currentState(GameState::State::GameOver);
    EXPECT_FALSE(finishLine->activeSelf()) << "a game over takes the line away";
}

struct CrossingCase {
    const char* name;
    bool runEnds;          // game over 0.1 s after the crossing
    bool offerInBetween;   // time scale 0 for a second, 0.1 s after the crossing
    bool levelsUp;
};

class LevelUpCrossingTest : public LevelUpTest, public ::testing::WithParamInterface<CrossingCase> {};

// The level-up comes 0.3 s of game time after the crossing, and only if the run is
// still on then.
TEST_P(LevelUpCrossingTest, LevelUpFollowsTheCrossingByAThirdOfASecondOfGameTime) {
    const CrossingCase& c = GetParam();
    Load();
    ReachTarget();
    const double crossedAt = CrossLine();
    ASSERT_EQ(crossings, 1);

    StepFor(0.1f);
    if (c.runEnds) state->currentState(GameState::State::GameOver);
    if (c.offerInBetween) {
        scene.time.timeScale = 0.0f;
        Step(60);
        EXPECT_TRUE(levelUps.empty()) << "the wait stands still under the offer";
        scene.time.timeScale = 1.0f;
    }
    StepFor(1.0f);

    if (!c.levelsUp) {
        EXPECT_TRUE(levelUps.empty());
        EXPECT_EQ(levels->CurrentLevelIndex(), 0);
        return;
    }
    ASSERT_EQ(levelUps, std::vector<int>{1});
    // The slow-down that follows changes the time scale, not the moment of the level-up.
    EXPECT_GE(levelUpAt - crossedAt, 0.3 - 1e-4);
    EXPECT_LE(levelUpAt - crossedAt, 0.3 + STEP + 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Runs, LevelUpCrossingTest,
                         ::testing::Values(CrossingCase{"RunGoesOn", false, false, true},
                                           CrossingCase{"RunEndsInBetween", true, false, false},
                                           CrossingCase{"RevivedFromTheOffer", false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelUpTest, CrossingOutsideARunDoesNothing) {
    Load();
    ReachTarget();
    state->currentState(GameState::State::Idle);
    CrossLine();
    ASSERT_EQ(crossings, 1);
    Play();
    StepFor(1.0f);
    EXPECT_TRUE(levelUps.empty());
    EXPECT_EQ(particle->particleCount(), 0);
}

// The bar fills by a fixed step per frame, whatever the frame time.
class LevelUpBarTest : public LevelUpTest, public ::testing::WithParamInterface<float> {};

TEST_P(LevelUpBarTest, BarFillsThreeTenthsInSixtyFrames) {
    Load();
    levels->TargetHpForLevelUp(10);
    scene.time.timeScale = GetParam();
    live->GameScoreChangedEvent.Invoke(3);

    int frames = 0;
    float last = progress->sliderValue();
    while (progress->sliderValue() < 0.3f - 1e-4f && frames < 200) {
        Step();
        ++frames;
        ASSERT_GE(progress->sliderValue(), last);
        last = progress->sliderValue();
        if (frames == 30) {
            EXPECT_NEAR(last, 0.15f, 1e-4f);
        }
    }
    EXPECT_GE(frames, 59);
    EXPECT_LE(frames, 61);
    Step(10);
    EXPECT_NEAR(progress->sliderValue(), 0.3f, 1e-6f) << "it stops at the target";

    // A game over shows the level's HP at once: none.
    state->currentState(GameState::State::GameOver);
    EXPECT_FLOAT_EQ(progress->sliderValue(), 0.0f);
    EXPECT_FLOAT_EQ(slider->value(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(TimeScales, LevelUpBarTest, ::testing::Values(1.0f, 0.25f, 0.0f));

struct FlagCase {
    float fraction;
    float placedAt;
};

class LevelUpFlagTest : public LevelUpTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(LevelUpFlagTest, FlagIsAnchoredAtItsShareOfTheBar) {
    const FlagCase& c = GetParam();
    Load();
    slider->SetValue(0.2f);
    progress->DrawFlagInProgress(c.fraction);
    EXPECT_TRUE(flag->activeSelf());
    EXPECT_TRUE(progress->isFlagShown());
    EXPECT_FLOAT_EQ(flagRect->anchorMin.x, c.placedAt);
    EXPECT_FLOAT_EQ(flagRect->anchorMax.x, c.placedAt);
    EXPECT_FLOAT_EQ(progress->flagFraction(), c.placedAt);
    EXPECT_FLOAT_EQ(slider->value(), 0.2f) << "the bar itself is left alone";

    progress->HideFlag();
    EXPECT_FALSE(flag->activeSelf());
    EXPECT_FALSE(progress->isFlagShown());
}

INSTANTIATE_TEST_SUITE_P(Fractions, LevelUpFlagTest,
                         ::testing::Values(FlagCase{0.4f, 0.4f}, FlagCase{0.0f, 0.0f}, FlagCase{1.3f, 1.0f},
                                           FlagCase{-0.2f, 0.0f}));

// A scene without popup, flag or slider: nothing could press on, so the level goes on
// at once instead of staying frozen.
TEST_F(LevelUpTest, WithoutAPopupTheLevelUpGoesOnAtOnce) {
    progress->levelUpPopup = nullptr;
    progress->flagObject = nullptr;
    Load();
    progress->DrawFlagInProgress(0.5f);
    EXPECT_TRUE(progress->isFlagShown());
    EXPECT_FLOAT_EQ(progress->flagFraction(), 0.5f);

    levels->OnLevelUp();
    RunSlowDown();
    EXPECT_EQ(nextLevels, 1);
    EXPECT_EQ(currentLabel->text(), "2");
    Step(30);
    EXPECT_EQ(TimeScale(), 1.0f);
    EXPECT_FALSE(progress->IsOnLevelUpProcess());
    EXPECT_TRUE(controller->isTouchOn);
}

TEST_F(LevelUpTest, SlowDownAndBarFramesAllocateNothing) {
    Load();
    levels->TargetHpForLevelUp(10);
    live->GameScoreChangedEvent.Invoke(5);
    levels->OnLevelUp();
    Step();  // the first frame of a new tween or sequence may warm a pool
    AllocationCounter counter;
    Step(8);
    EXPECT_EQ(counter.count(), 0);
}

TEST_F(LevelUpTest, UnsubscribesWhenDestroyed) {
    Load();
    const std::size_t levelUpListeners = levels->LevelUpEvent.ListenerCount();
    const std::size_t scoreListeners = levels->LevelScoreUpdatedEvent.ListenerCount();
    const std::size_t enoughListeners = levels->EnoughScoreToLevelUpEvent.ListenerCount();
    const std::size_t gameOverListeners = state->OnGameOverEvent.ListenerCount();
    const std::size_t crossingListeners = live->PlayerReachedFinishLineEvent.ListenerCount();

    scene.Destroy(progress->gameObject());
    scene.Destroy(*view);
    Step();
    EXPECT_EQ(levels->LevelUpEvent.ListenerCount(), levelUpListeners - 1);
    EXPECT_EQ(levels->LevelScoreUpdatedEvent.ListenerCount(), scoreListeners - 1);
    EXPECT_EQ(levels->EnoughScoreToLevelUpEvent.ListenerCount(), enoughListeners - 1);
    EXPECT_EQ(state->OnGameOverEvent.ListenerCount(), gameOverListeners - 2);
    EXPECT_EQ(live->PlayerReachedFinishLineEvent.ListenerCount(), crossingListeners - 1);

    ReachTarget();
    live->PlayerReachedFinishLineEvent.Invoke();
    levels->OnLevelUp();
    state->currentState(GameState::State::GameOver);
    Step();
}

}  // namespace
