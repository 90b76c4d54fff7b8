// The death decision and the revive offer: which deaths are offered a rewarded video,
// how the offer ends (skip, back key, countdown, watch with or without reward), what is
// sent to the statistics server, and the revived snake. The player and camera holder
// are built as in the game scene, so the head really falls behind the camera and the
// revive really brings it back; the videos come from the game's own ad facade and
// adapter over a test-driven ad SDK.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ads/AdmobManager.h"
#include "ads/AdsManager.h"
#include "flow/GameState.h"
#include "flow/LevelManager.h"
#include "flow/ResetPlayer.h"
#include "flow/ScoreSystem.h"
#include "online/FirebaseManager.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SettingsStore.h"
#include "platform/ui/UiImage.h"
#include "player/PlayerController.h"
#include "player/PlayerLiveCalculator.h"
#include "player/PlayerSpeed.h"
#include "player/ScoreComponent.h"
#include "support/FakeAdSdk.h"
#include "support/HeadRig.h"
#include "ui/BackButton.h"
#include "ui/SecondChanceManager.h"
#include "ui/SecondChancePopup.h"
#include "ui/UIElementGroup.h"
#include "ui/WaitForBeginPopup.h"

namespace {

// One simulated frame at 60 frames a second. The frame counts in the tests rest on it: the 0.25 s
// panel animation is 15 of these frames and the one-second countdown is 60.
constexpr float STEP = 1.0f / 60.0f;
constexpr float EPS = 1e-4f;
constexpr float PANEL_ANIM = 0.25f;  // show and hide, unscaled
constexpr float COUNTDOWN = 1.0f;    // the watch button's countdown
// With a target of 100, a level score of 61 is 61 percent, so the tests can write percentages
// straight into the score.
constexpr int TARGET_HP = 100;       // so the level score is the completion percentage
constexpr int SETTLE_FRAMES = 13;    // the adapter reports a closed video's outcome then

// The statistics actions handed to the network, in order; the rest of the log is dropped.
class SentActions {
public:
    SentActions() {
        // The sink captures this object, so it must not outlive it. The destructor takes it off
        // the log before the mutex and the vector are destroyed.
        Log::SetSink([this](const std::string& line) {
            static const std::string prefix = "StatisticsManager Send: ";
            // Searching backwards from position 0 can match at the start of the line and nowhere
            // else, so a line that merely contains the prefix later on is dropped.
            if (line.rfind(prefix, 0) != 0) return;
            const std::size_t at = line.find("&action=");
            if (at == std::string::npos) return;
            // The lock lets a line be logged on one thread while Take runs on another.
            std::lock_guard<std::mutex> lock(_mutex);
            // "&action=" is 8 characters long, so the value starts at at + 8 and runs to the next
            // '&'. With at = 30 and the next '&' at 47, the length is 47 - 30 - 8 = 9, enough for
            // "death_hit". If no '&' follows, the length comes out huge and substr stops at the
            // end of the line.
            _actions.push_back(line.substr(at + 8, line.find('&', at + 1) - at - 8));
        });
    }
    ~SentActions() { Log::SetSink(nullptr); }
    // Hands over what was collected and leaves the list empty, so each check sees just the actions
    // sent since the previous Take. Calling it for its side effect alone throws earlier actions
    // away.
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> lock(_mutex);
        std::vector<std::string> out;
        out.swap(_actions);
        return out;
    }

private:
    std::mutex _mutex;
    std::vector<std::string> _actions;
};

using Actions = std::vector<std::string>;

// Builds a scene by hand, wires the manager to the popup, ads, score and player, and leaves each
// test in a running game with a video ready. A test then sets the completion, causes a death with
// DieByHit or FallBehindCamera, acts on the popup, and steps frames until the offer is over. What
// came out is read from the sent actions, the two event recorders and the components' own fields.
class SecondChanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The back listeners, the background callback, the offer limit and the camera flag are
        // static or sit in a singleton, so they survive a scene. They are reset here as well as in
        // TearDown, so that a test does not depend on what ran before it.
        BackButton::listeners.Clear();
        BackButton::moveAppToBackground = [this] { ++backgrounded; };
        FirebaseManager::Instance().secondChanceTimes = FirebaseManager::DEFAULT_SECOND_CHANCE_TIMES;
        SecondChanceManager::isPlayerOutsideCameraView = false;

        scene->SetSettingsStore(&store);
        GameObject& gm = scene->CreateGameObject("GameManager");
        gm.tag = "GameManager";
        state = &gm.AddComponent<GameState>();
        scoreSystem = &gm.AddComponent<ScoreSystem>();
        levelManager = &scene->CreateGameObject("LevelManager").AddComponent<LevelManager>();
        levelManager->_gameState = state;
        // Set before the scene loads, together with the links between the level, score and state
        // components, so that the completion is measured against this target from the first frame.
        levelManager->TargetHpForLevelUp(TARGET_HP);
        scoreSystem->_levelManager = levelManager;

        player = &scene->CreateGameObject("Player");
        player->tag = "Player";
        controller = &head_rig::AddController(*player);
        live = &player->AddComponent<PlayerLiveCalculator>();
        headScore = &player->AddComponent<ScoreComponent>();
        reset = &player->AddComponent<ResetPlayer>();
        holder = &head_rig::AddCameraHolder(*scene, *player);

        GameObject& adsObject = scene->CreateGameObject("AdsManager");
        // The adapter works on the fake SDK through a plain pointer, so the fake has to stay alive
        // as long as this scene does.
        adsObject.AddComponent<AdmobManager>().sdk = fake.get();
        ads = &adsObject.AddComponent<AdsManager>();
        scene->CreateGameObject("BackButton").AddComponent<BackButton>();

        // The panel carries the popup and its group, as in the game; inactive until shown.
        panel = &scene->CreateGameObject("SecondChancePanel");
        group = &panel->AddComponent<UIElementGroup>();
        group->showDuration = group->hideDuration = PANEL_ANIM;
        group->hiddenScale = Vector3(0.5f);
        popup = &panel->AddComponent<SecondChancePopup>();
        popup->adsManager = ads;
        popup->uiElementGroup = group;
        popup->duration = COUNTDOWN;
        // The two images, the button and the skip control are children of the panel, so they are
        // inactive in the hierarchy whenever the panel is, whatever their own flags say. The tests
        // read activeSelf, which is each object's own flag.
        loadingImage = &scene->CreateGameObject("Loading", &panel->transform()).AddComponent<UiImage>();
        videoImage = &scene->CreateGameObject("Video", &panel->transform()).AddComponent<UiImage>();
        buttonImage = &scene->CreateGameObject("Button", &panel->transform()).AddComponent<UiImage>();
        skip = &scene->CreateGameObject("Skip", &panel->transform());
        skip->SetActive(false);
        popup->loadingImage = loadingImage;
        popup->videoImage = videoImage;
        popup->buttonImage = buttonImage;
        popup->skipBtn = skip;
        // Switched off after the wiring and before Load, so the scene starts with the offer
        // hidden.
        panel->SetActive(false);

        GameObject& waitObject = scene->CreateGameObject("WaitForBegin");
        wait = &waitObject.AddComponent<WaitForBeginPopup>();
        waitObject.SetActive(false);

        manager = &scene->CreateGameObject("SecondChanceManager").AddComponent<SecondChanceManager>();
        manager->gameState = state;
        manager->secondChancePopup = popup;
        manager->waitForBeginPopup = wait;
        manager->playerScoreComponent = headScore;
        manager->playerController = controller;
        manager->playerLiveCalculator = live;
        manager->resetPlayer = reset;
        // The manager's links are filled in by hand here, where a scene file would supply them.
        // WhichDeathsAreOffered later clears the popup link to get a scene without an offer panel.
        manager->_adsManager = ads;
        manager->scoreSystem = scoreSystem;
        manager->levelManager = levelManager;

        // Both recorders are attached before Load, so they also hear events from start-up.
        // StartRun empties liveEvents for that reason, while gameOvers is left as it is and must
        // still be 0 when a test begins.
        live->onPlayerLiveCountChanged.Subscribe([this](int n) { liveEvents.push_back(n); });
        state->OnGameOverEvent.Subscribe([this] { ++gameOvers; });

        scene->Load();
        // The load is completed after the scene has loaded, and one frame then runs so that the
        // components can take note of it before the run starts.
        VideoReady();
        Step();
        StartRun();
    }
    void TearDown() override {
        // The scene goes first, so that anything its components do to the statics while unloading
        // is undone by the resets below.
        scene->Unload();
        // The callback captures the fixture, so it has to be removed before the fixture is
        // destroyed.
        BackButton::moveAppToBackground = nullptr;
        BackButton::listeners.Clear();
        FirebaseManager::Instance().secondChanceTimes = FirebaseManager::DEFAULT_SECOND_CHANCE_TIMES;
        SecondChanceManager::isPlayerOutsideCameraView = false;
    }

    // A fresh scene and run, for tables whose cases each need one.
    void Rebuild() {
        // The fixture's SetUp has already built one scene before a table's first case, so the old
        // one must be taken down properly even then.
        TearDown();
        // The old scene is destroyed by this assignment, while the old fake SDK is still there.
        // Swapping this line with the next would leave the old ad adapter pointing at a deleted
        // SDK.
        scene = std::make_unique<Scene>();
        fake = std::make_unique<FakeAdSdk>();
        // SetUp does not clear the recorders, so they are put back here. The settings store and
        // the statistics recorder are kept, and StartRun discards whatever the recorder picked up
        // meanwhile.
        liveEvents.clear();
        gameOvers = 0;
        backgrounded = 0;
        SetUp();
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) scene->Step(STEP);
    }
    // Rounds to the nearest whole frame. 0.6 s is 36 frames, but the float division may give
    // slightly less than 36, and plain truncation would then lose a frame.
    void StepFor(float seconds) { Step(static_cast<int>(seconds / STEP + 0.5f)); }
    // Frames until done() holds, or -1 after limit frames.
    int StepUntil(const std::function<bool()>& done, int limit = 600) {
        // The condition is tested after each step and not before the first one, so at least one
        // frame runs and a success returns 1 or more. Callers can therefore check for a result
        // above 0.
        for (int i = 1; i <= limit; ++i) {
            Step();
            if (done()) return i;
        }
        return -1;
    }

    // The first tap, a second of running with live count 9, then completion `percent`.
    void StartRun(int percent = 0) {
        // The first touch sets the run going, and the 60 frames after it are one second of play.
        controller->OnFirstTouch();
        Step(60);
        headScore->SetScore(9);
        // The score is written after the second of running, so points gained during it cannot
        // shift the completion a test asked for.
        SetCompletion(percent);
        sent.Take();
        liveEvents.clear();
    }
    // Writes the score field directly instead of earning points. The multiplication comes first
    // because this is integer arithmetic: 61 / 100 * 100 would give 0.
    void SetCompletion(int percent) { scoreSystem->_currentLevelScore = percent * TARGET_HP / 100; }

    // A death by a block or obstacle, as they report it.
    void DieByHit() {
        // This flag separates the two causes of death. It is static and may still be true from an
        // earlier fall, which would turn this hit into a "death_quit".
        SecondChanceManager::isPlayerOutsideCameraView = false;
        state->RequestGameOver();
    }
    // The head put well below the camera's view; its controller reports the death.
    void FallBehindCamera() {
        const Vector3 p = player->transform().position();
        // Moves the head 30 units below the camera holder and leaves x and z alone. The report
        // then comes from the controller's own check in one of the next 3 frames, not from the
        // test.
        player->transform().SetPosition(Vector3(p.x, HolderY() - 30.0f, p.z));
        StepUntil([this] { return controller->IsGameOverRequested; }, 3);
        // A failed ASSERT in a helper returns from the helper and not from the test, so the tests
        // follow this call with an ASSERT on the offer.
        ASSERT_TRUE(controller->IsGameOverRequested);
        ASSERT_TRUE(SecondChanceManager::isPlayerOutsideCameraView);
    }
    // The end of the show animation is seen by touch being switched off on the controller. The
    // animation takes about 15 frames, so the limit of 60 leaves plenty of room.
    void WaitShown() { ASSERT_GT(StepUntil([this] { return !controller->isTouchOn; }, 60), 0) << "show never finished"; }
    void PressBack() {
        // The key press is queued on the scene's input and is handled during the frame that
        // follows.
        scene->input.PushKeyDown(KeyCode::Escape);
        Step();
    }
    bool OfferUp() const { return manager->isSecondChancePopupShow; }

    // The ad network's rewarded video: loaded, gone again, or watched to its close and
    // the adapter's settling frames.
    void VideoReady() {
        // Skipped when a video is already loaded, because completing another load while an offer
        // is up restarts its countdown.
        if (!fake->video.loaded) fake->video.CompleteLoad(true);
    }
    // Clears the flag without reporting anything, so the game finds out when it next asks for a
    // video.
    void TakeVideoAway() { fake->video.loaded = false; }
    int VideoShows() const { return fake->video.shows; }
    void CloseVideo(bool rewarded) {
        // The reward is reported before the close, as the outcome is settled from both in the
        // frames after the close. Without the reward call the same close counts as a skipped
        // video.
        if (rewarded) fake->video.Reward();
        fake->video.Close();
        Step(SETTLE_FRAMES);
    }
    float HolderY() const { return holder->transform().position().y; }

    // Expects the run ended through the decline path and everything put back.
    void ExpectDeclined(const char* deathAction) {
        // Call this right after the decline, with the recorder empty and no earlier game over in
        // the run. The skip is sent at once, but the cause of death follows when the panel has
        // finished hiding, so the two are taken separately.
        EXPECT_EQ(sent.Take(), (Actions{"click_reward_skip"}));
        EXPECT_TRUE(state->IsInGame()) << "the run ends once the panel is hidden";
        // Time stays frozen through the hide, so the animation has to run on unscaled time to
        // reach its end.
        EXPECT_EQ(scene->time.timeScale, 0.0f);
        ASSERT_GT(StepUntil([this] { return !OfferUp(); }, 60), 0);
        EXPECT_EQ(sent.Take(), (Actions{deathAction}));
        EXPECT_TRUE(state->IsGameOver());
        EXPECT_EQ(gameOvers, 1);
        EXPECT_EQ(scene->time.timeScale, 1.0f);
        EXPECT_TRUE(controller->isTouchOn);
        EXPECT_FALSE(panel->activeSelf());
        EXPECT_FALSE(skip->activeSelf());
        EXPECT_EQ(popup->timer, 0.0f);
        EXPECT_EQ(BackButton::listeners.size(), 1u) << "only the exit handler is left";
        EXPECT_FALSE(wait->gameObject().activeSelf());
        EXPECT_EQ(VideoShows(), 0);
    }

    // Declared first, so it is destroyed last and the log sink stays valid while the scene and the
    // fake SDK go away.
    SentActions sent;
    MemorySettingsStore store;
    std::unique_ptr<FakeAdSdk> fake = std::make_unique<FakeAdSdk>();  // outlives the scene
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    // These pointers belong to the scene and own nothing. Rebuild replaces the scene and SetUp
    // fills them in again, so a copy taken before a Rebuild must not be used after it.
    GameState* state = nullptr;
    ScoreSystem* scoreSystem = nullptr;
    LevelManager* levelManager = nullptr;
    GameObject* player = nullptr;
    GameObject* holder = nullptr;
    PlayerController* controller = nullptr;
    PlayerLiveCalculator* live = nullptr;
    ScoreComponent* headScore = nullptr;
    ResetPlayer* reset = nullptr;
    AdsManager* ads = nullptr;
    GameObject* panel = nullptr;
    UIElementGroup* group = nullptr;
    SecondChancePopup* popup = nullptr;
    UiImage* loadingImage = nullptr;
    UiImage* videoImage = nullptr;
    UiImage* buttonImage = nullptr;
    GameObject* skip = nullptr;
    WaitForBeginPopup* wait = nullptr;
    SecondChanceManager* manager = nullptr;
    std::vector<int> liveEvents;
    int gameOvers = 0;
    int backgrounded = 0;
};

// The completion must be above 60 percent, so a score of 60 is refused and 61 accepted, unless the
// run had a level-up. A limit of 0 or a missing panel beats both conditions.
TEST_F(SecondChanceTest, WhichDeathsAreOffered) {
    struct Case {
        const char* name;
        int percent;
        bool levelUp;
        int times;  // "second_chance_times"
        bool withPopup;
        bool offered;
    };
    const Case cases[] = {
        {"exactly the threshold", 60, false, -1, true, false},
        {"just past the threshold", 61, false, -1, true, true},
        {"complete level, limited offers", 100, false, 2, true, true},
        {"a level-up in the run, little progress", 5, true, -1, true, true},
        {"offers switched off", 100, false, 0, true, false},
        {"offers switched off, even after a level-up", 100, true, 0, true, false},
        {"no offer panel in the scene", 100, true, -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rebuild();
        // Set after Rebuild, which puts the default limit back.
        FirebaseManager::Instance().secondChanceTimes = c.times;
        if (!c.withPopup) manager->secondChancePopup = nullptr;
        SetCompletion(c.percent);
        if (c.levelUp) levelManager->LevelUpEvent.Invoke(levelManager->CurrentLevelIndex() + 1);
        // No frame is stepped between the death and the checks, so the decision has to be taken
        // inside the game-over request itself.
        DieByHit();
        if (c.offered) {
            EXPECT_TRUE(OfferUp());
            EXPECT_TRUE(panel->activeSelf());
            EXPECT_EQ(scene->time.timeScale, 0.0f);
            EXPECT_TRUE(state->IsInGame());
            EXPECT_TRUE(sent.Take().empty());
            EXPECT_EQ(BackButton::listeners.size(), 2u) << "the panel's decline is on the back stack";
        } else {
            EXPECT_FALSE(OfferUp());
            EXPECT_FALSE(panel->activeSelf());
            EXPECT_TRUE(state->IsGameOver()) << "at once";
            EXPECT_EQ(gameOvers, 1);
            EXPECT_EQ(scene->time.timeScale, 1.0f);
            EXPECT_EQ(sent.Take(), (Actions{"death_hit"}));
            EXPECT_FALSE(manager->isLevelUp) << "the run is over";
        }
    }
}

TEST_F(SecondChanceTest, ALevelUpMakesEveryDeathOfThatRunQualifyAndTheRunsEndClearsIt) {
    // The event is raised directly, and completion stays at 0, so the level-up is the one thing
    // that can make this death qualify.
    levelManager->LevelUpEvent.Invoke(1);
    EXPECT_TRUE(manager->isLevelUp);
    DieByHit();
    ASSERT_TRUE(OfferUp());
    popup->BackClicked();
    ASSERT_GT(StepUntil([this] { return state->IsGameOver(); }, 60), 0);
    EXPECT_FALSE(manager->isLevelUp);

    // The next run, same low completion, no level-up: straight to game over.
    state->currentState(GameState::State::InGame);
    // Drops the skip and the death of the first run, so the check below sees what the second run
    // sent and nothing else.
    sent.Take();
    DieByHit();
    EXPECT_FALSE(OfferUp());
    EXPECT_EQ(sent.Take(), (Actions{"death_hit"}));
}

// Follows one offer through its whole life: the fall, the countdown, the video, the hide, the
// 3-2-1, the revive and the next death. The limit of 1 makes that next death the one that is
// refused.
TEST_F(SecondChanceTest, ARewardedVideoRevivesAFallenHeadAfterTheCountdownAndUsesUpTheOffer) {
    FirebaseManager::Instance().secondChanceTimes = 1;
    SetCompletion(61);
    FallBehindCamera();
    ASSERT_TRUE(OfferUp());
    EXPECT_EQ(scene->time.timeScale, 0.0f);
    EXPECT_TRUE(popup->isCountingDown()) << "a video is ready, so the countdown runs";
    EXPECT_FALSE(loadingImage->gameObject().activeSelf());
    EXPECT_TRUE(videoImage->gameObject().activeSelf());
    WaitShown();
    EXPECT_FALSE(controller->isTouchOn) << "taps are off while the offer is up";

    // A value other than 0, so that the reset after the video can be seen.
    controller->_tapCount = 5;
    popup->WatchVideoClicked();
    EXPECT_EQ(VideoShows(), 1);
    EXPECT_FALSE(popup->isCountingDown());
    // 120 frames is twice the countdown, so a countdown that was still running would have declined
    // by now.
    StepFor(COUNTDOWN * 2);
    EXPECT_TRUE(OfferUp()) << "the countdown was stopped: the video plays without a time limit";

    CloseVideo(true);
    EXPECT_EQ(controller->_tapCount, 0);
    EXPECT_EQ(manager->secondChanceUsedTimes(), 1);
    EXPECT_TRUE(manager->isAllSecondChanceUsed());
    EXPECT_FALSE(wait->gameObject().activeSelf()) << "the 3-2-1 starts once the panel is hidden";

    ASSERT_GT(StepUntil([this] { return wait->gameObject().activeSelf(); }, 60), 0);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(scene->time.timeScale, 0.0f) << "still frozen during the 3-2-1";
    EXPECT_TRUE(liveEvents.empty());
    // Measured on unscaled time, since the scaled clock stands still until the revive is done. The
    // tolerance of 2.5 frames covers the frames in which the wait starts and ends.
    const double countdownStart = scene->time.unscaledTime;
    ASSERT_GT(StepUntil([this] { return !OfferUp(); }, 300), 0);
    EXPECT_NEAR(scene->time.unscaledTime - countdownStart, 3 * WaitForBeginPopup::STEP_DURATION, 2.5 * STEP);

    EXPECT_FALSE(wait->gameObject().activeSelf());
    // The revive adds 4 segments to the 9 the run started with, and they are reported as one
    // change to 13 instead of four separate ones.
    EXPECT_EQ(headScore->GetScore(), 13);
    EXPECT_EQ(liveEvents, (std::vector<int>{13}));
    EXPECT_EQ(scene->time.timeScale, 1.0f);
    EXPECT_TRUE(controller->isTouchOn);
    EXPECT_TRUE(state->IsInGame()) << "the run goes on";
    EXPECT_EQ(gameOvers, 0);
    EXPECT_EQ(sent.Take(), (Actions{"reward_show"})) << "neither a skip nor a death";

    // Back into view on its own side, then the controller may judge the camera again.
    ASSERT_GT(StepUntil([this] { return !controller->IsGameOverRequested; }, 30), 0);
    // The absolute value is compared because the head may come back in the left or the right lane.
    EXPECT_NEAR(std::abs(player->transform().position().x), ResetPlayer::SECOND_CHANCE_LANE_X, EPS);
    EXPECT_GT(player->transform().position().y, HolderY());

    // The next death of the same run: the one allowed offer is spent.
    SetCompletion(90);
    DieByHit();
    EXPECT_FALSE(OfferUp());
    EXPECT_TRUE(state->IsGameOver());
    EXPECT_EQ(sent.Take(), (Actions{"death_hit"}));
    EXPECT_EQ(manager->secondChanceUsedTimes(), 0) << "a death without an offer resets the counters";
    EXPECT_FALSE(manager->isAllSecondChanceUsed());
}

TEST_F(SecondChanceTest, WithoutALimitEveryQualifyingDeathIsOffered) {
    SetCompletion(80);
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        // A shown video is used up, so each round needs a loaded one before the death. In the
        // first round the one from SetUp is still there and this does nothing.
        VideoReady();
        DieByHit();
        ASSERT_TRUE(OfferUp());
        popup->WatchVideoClicked();
        CloseVideo(true);
        // The 300 frames are five seconds, which has to cover both the hide and the 3-2-1.
        ASSERT_GT(StepUntil([this] { return !OfferUp(); }, 300), 0);
        EXPECT_EQ(manager->secondChanceUsedTimes(), i);
        EXPECT_FALSE(manager->isAllSecondChanceUsed());
        EXPECT_TRUE(state->IsInGame());
    }
}

TEST_F(SecondChanceTest, EveryWayOfDecliningEndsTheRunWithTheDeathsCause) {
    enum class Way { SkipControl, BackKey, CountdownRunsOut };
    struct Case {
        const char* name;
        Way way;
        bool fellBehind;
        const char* deathAction;
    };
    const Case cases[] = {
        {"skip control, block hit", Way::SkipControl, false, "death_hit"},
        {"skip control, fell behind", Way::SkipControl, true, "death_quit"},
        {"back key, block hit", Way::BackKey, false, "death_hit"},
        {"back key, fell behind", Way::BackKey, true, "death_quit"},
        {"countdown runs out", Way::CountdownRunsOut, false, "death_hit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rebuild();
        // Without a video there is no countdown, so it cannot decline the offer before the control
        // or the key does. It has to happen before the death, because the offer looks for a video
        // when it opens.
        if (c.way != Way::CountdownRunsOut) TakeVideoAway();
        SetCompletion(70);
        if (c.fellBehind) {
            FallBehindCamera();
        } else {
            DieByHit();
        }
        ASSERT_TRUE(OfferUp());
        EXPECT_EQ(popup->isCountingDown(), c.way == Way::CountdownRunsOut);
        switch (c.way) {
            case Way::SkipControl:
                WaitShown();
                popup->BackClicked();
                break;
            case Way::BackKey:
                PressBack();  // at once: the back key does not wait for the skip control
                EXPECT_EQ(backgrounded, 0) << "the panel's handler, not the app's";
                break;
            case Way::CountdownRunsOut: {
                // Half of the one-second countdown is 30 frames, which leaves the button half
                // full. The tolerance of 0.05 is 3 frames.
                StepFor(COUNTDOWN * 0.5f);
                EXPECT_NEAR(buttonImage->fillAmount, 0.5f, 0.05f) << "drains linearly on unscaled time";
                EXPECT_TRUE(sent.Take().empty());
                ASSERT_GT(StepUntil([this] { return !popup->isCountingDown(); }, 60), 0);
                EXPECT_NEAR(buttonImage->fillAmount, 0.0f, EPS);
                break;
            }
        }
        ExpectDeclined(c.deathAction);
        // The key now reaches the app's own handler again.
        PressBack();
        // Rebuild set the count to 0, and the first key press, if there was one, went to the
        // panel. This press is therefore the first to reach the app.
        EXPECT_EQ(backgrounded, 1);
    }
}

TEST_F(SecondChanceTest, WatchWithoutAVideoOnlyStopsTheCountdown) {
    SetCompletion(70);
    DieByHit();
    ASSERT_TRUE(popup->isCountingDown());
    StepFor(COUNTDOWN * 0.3f);
    // Compared exactly later on: a stopped countdown no longer writes the fill, so even a tiny
    // difference would mean that it is still running.
    const float fill = buttonImage->fillAmount;
    TakeVideoAway();  // say it expired just now

    popup->WatchVideoClicked();
    EXPECT_FALSE(popup->isCountingDown());
    StepFor(COUNTDOWN * 2);
    EXPECT_EQ(buttonImage->fillAmount, fill);
    EXPECT_EQ(VideoShows(), 0);
    EXPECT_TRUE(OfferUp()) << "no timeout any more: the player must decline";
    EXPECT_TRUE(sent.Take().empty());
    EXPECT_TRUE(state->IsInGame());

    popup->BackClicked();
    ExpectDeclined("death_hit");
}

TEST_F(SecondChanceTest, AVideoThatLoadsWhileTheOfferIsUpStartsTheCountdownFromFull) {
    TakeVideoAway();
    SetCompletion(70);
    DieByHit();
    EXPECT_FALSE(popup->isCountingDown());
    EXPECT_TRUE(loadingImage->gameObject().activeSelf());
    EXPECT_FALSE(videoImage->gameObject().activeSelf());
    EXPECT_EQ(buttonImage->fillAmount, 1.0f);
    popup->WatchVideoClicked();
    EXPECT_EQ(VideoShows(), 0) << "nothing to watch yet";
    // One load was requested during set-up and one by the offer. The click on the watch button
    // just above did not add a third.
    EXPECT_EQ(fake->video.loads, 2) << "the offer asked for one";

    // It loads on the SDK's thread; the panel hears of it on the main thread.
    StepFor(COUNTDOWN * 2);
    // The fake delivers this load from another thread. The countdown must not start inside that
    // call, and it does start in the next frame, which shows that the result is passed to the main
    // thread first.
    fake->offThread = true;
    fake->video.CompleteLoad(true);
    fake->offThread = false;
    EXPECT_FALSE(popup->isCountingDown());
    Step();
    EXPECT_TRUE(popup->isCountingDown());
    EXPECT_FALSE(loadingImage->gameObject().activeSelf());
    EXPECT_TRUE(videoImage->gameObject().activeSelf());

    // A second load part way through starts over; the first countdown must not decline.
    StepFor(COUNTDOWN * 0.6f);
    fake->video.CompleteLoad(true);
    EXPECT_EQ(buttonImage->fillAmount, 1.0f);
    // The two stretches add up to 1.2 s, longer than one countdown. Had the first countdown gone
    // on, it would have declined at 1.0 s. The restarted one has used 0.6 s, so 0.4 of the fill is
    // left.
    StepFor(COUNTDOWN * 0.6f);
    EXPECT_TRUE(popup->isCountingDown());
    EXPECT_TRUE(sent.Take().empty());
    EXPECT_NEAR(buttonImage->fillAmount, 0.4f, 0.05f);

    popup->WatchVideoClicked();
    EXPECT_EQ(VideoShows(), 1);
}

TEST_F(SecondChanceTest, AVideoClosedWithoutRewardEndsTheRunAtOnceAndResumesTimeAfterTheHide) {
    FirebaseManager::Instance().secondChanceTimes = 2;
    SetCompletion(70);
    DieByHit();
    WaitShown();
    popup->WatchVideoClicked();
    CloseVideo(false);

    EXPECT_TRUE(state->IsGameOver()) << "at once, while the panel is still hiding";
    // Leaving the video early sends "reward_skip", while declining the offer itself sends
    // "click_reward_skip". The death follows in the same batch, without waiting for the panel.
    EXPECT_EQ(sent.Take(), (Actions{"reward_show", "reward_skip", "death_hit"}));
    EXPECT_TRUE(OfferUp());
    EXPECT_EQ(scene->time.timeScale, 0.0f);
    EXPECT_EQ(manager->secondChanceUsedTimes(), 1) << "counted though not earned";
    EXPECT_FALSE(manager->isAllSecondChanceUsed());

    ASSERT_GT(StepUntil([this] { return !OfferUp(); }, 60), 0);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(wait->gameObject().activeSelf()) << "no 3-2-1 for a run that ended";
    EXPECT_EQ(scene->time.timeScale, 1.0f);
    EXPECT_TRUE(controller->isTouchOn);
    EXPECT_EQ(gameOvers, 1);
    EXPECT_TRUE(liveEvents.empty()) << "a run that has ended gets no revive segments";
    EXPECT_EQ(headScore->GetScore(), 9);
    EXPECT_TRUE(sent.Take().empty());

    // The counters live on into the next run: the second and last offer, then none.
    state->currentState(GameState::State::InGame);
    // The first video was used up, so another must be ready before the second offer can be
    // watched.
    VideoReady();
    DieByHit();
    ASSERT_TRUE(OfferUp());
    popup->WatchVideoClicked();
    CloseVideo(false);
    EXPECT_TRUE(manager->isAllSecondChanceUsed());
    ASSERT_GT(StepUntil([this] { return !OfferUp(); }, 60), 0);
    state->currentState(GameState::State::InGame);
    sent.Take();
    // Both offers are spent, so this death is refused although the completion is still 70. The
    // refusal then sets the count back to 0.
    DieByHit();
    EXPECT_FALSE(OfferUp());
    EXPECT_EQ(manager->secondChanceUsedTimes(), 0);
}

TEST_F(SecondChanceTest, AnotherDeathReportedWhileTheOfferIsUpIsTheSameDeath) {
    SetCompletion(70);
    DieByHit();
    ASSERT_TRUE(OfferUp());
    // The offer opened for a hit, and this sets the camera flag while the panel is up. The flag is
    // read when the run ends, so the death sent below is "death_quit" and not "death_hit".
    FallBehindCamera();  // the frozen head is also behind the camera
    EXPECT_EQ(BackButton::listeners.size(), 2u) << "one panel, one back handler";
    EXPECT_TRUE(state->IsInGame());
    EXPECT_TRUE(sent.Take().empty());

    popup->BackClicked();
    ASSERT_GT(StepUntil([this] { return state->IsGameOver(); }, 60), 0);
    EXPECT_EQ(gameOvers, 1);
    EXPECT_EQ(sent.Take(), (Actions{"click_reward_skip", "death_quit"}));
}

// The popup on its own: the skip control counts frames, not time.
TEST_F(SecondChanceTest, TheSkipControlShowsOnThe157thFrameAfterEachShow) {
    for (int show = 1; show <= 2; ++show) {
        SCOPED_TRACE(show);
        // Shown directly, without a death or the manager. The second pass checks that hiding puts
        // the count back to 0, since otherwise the control would appear too early.
        popup->Show();
        EXPECT_FALSE(skip->activeSelf());
        Step(156);
        EXPECT_FALSE(skip->activeSelf());
        Step();
        EXPECT_TRUE(skip->activeSelf());
        Step(30);
        EXPECT_TRUE(skip->activeSelf()) << "stays";
        popup->Hide(false);
        ASSERT_GT(StepUntil([this] { return !panel->activeSelf(); }, 60), 0);
        EXPECT_FALSE(skip->activeSelf());
        EXPECT_EQ(popup->timer, 0.0f);
    }
}

TEST_F(SecondChanceTest, TheSkipControlCountsFromTheFrameAfterADeathInsideAFrame) {
    SetCompletion(70);
    // A first offer, taken, so that the panel has already run its updates once.
    DieByHit();
    popup->WatchVideoClicked();
    CloseVideo(true);
    ASSERT_GT(StepUntil([this] { return !OfferUp(); }, 300), 0);
    // While the earlier fall or revive is still being settled the controller reports no new death,
    // so the test waits until it judges the camera again.
    ASSERT_GT(StepUntil([this] { return !controller->IsGameOverRequested; }, 30), 0);

    TakeVideoAway();  // no countdown to end the offer early
    const Vector3 p = player->transform().position();
    // The same move as in FallBehindCamera, written out because that helper may take up to 3
    // frames. The count below needs the exact frame of the death.
    player->transform().SetPosition(Vector3(p.x, HolderY() - 30.0f, p.z));
    Step();  // the controller reports the death during this frame's updates, before the panel's
    ASSERT_TRUE(OfferUp());
    // The frame in which the death was reported does not count, so the control is still hidden
    // after 156 more frames and appears with the next.
    Step(156);
    EXPECT_FALSE(skip->activeSelf());
    Step();
    EXPECT_TRUE(skip->activeSelf());
}

}  // namespace
