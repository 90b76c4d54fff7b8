// The head controller in a small scene: a game state, a camera holder with its main
// camera, and a player with four straight lane-change curves, the normal pair 4/3 as
// long as the combo pair, so a normal change lasts 0.4 s against the combo's 0.3 s.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "flow/GameState.h"
#include "platform/CircleCollider2D.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "player/CameraMovement.h"
#include "player/CameraSpeed.h"
#include "player/HermitianCurve.h"
#include "player/PlayerController.h"
#include "player/PlayerSpeed.h"
#include "progression/GuideManager.h"
#include "track/PerfectTransitionHandler.h"
#include "support/HeadRig.h"
#include "ui/SecondChanceManager.h"

namespace {

// The head parks on the holder's y before the holder's own move in the same frame.
constexpr float ONE_FRAME_OF_CAMERA = 0.15f;
constexpr float COMBO_LENGTH = 5.0f;                 // (0,0) to (+-4, 3)
constexpr float NORMAL_Y = 5.3333333f;               // length 20/3
constexpr float HOLDER_Z = -20.0f;

class PlayerControllerTest : public ::testing::Test {
protected:
    void SetUp() override { Build(); }

    void Build() {
        GameObject& gm = scene.CreateGameObject("GameManager");
        gm.tag = "GameManager";
        state = &gm.AddComponent<GameState>();
        guide = &scene.CreateGameObject("Guide").AddComponent<GuideManager>();

        player = &scene.CreateGameObject("Player");
        player->tag = "Player";
        controller = &head_rig::AddController(*player, NORMAL_Y, 3.0f);
        speed = player->GetComponent<PlayerSpeed>();
        handler = &player->AddComponent<PerfectTransitionHandler>();
        // No block line here, so every change would be a perfect one: keep its slow
        // motion out of the timings under test.
        handler->minTimeScale = 1.0f;
        collider = &player->AddComponent<CircleCollider2D>();

        holder = &head_rig::AddCameraHolder(scene, *player, 1.0f, HOLDER_Z);

        controller->PlayerTransitionStartedEvent.Subscribe([this] { ++transitions; });
        state->OnRequestGameOverEvent.Subscribe([this] { ++requests; });
        scene.Load();
        Step();  // the first frame runs the Starts
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) scene.Step(dt);
    }
    void PressA() { scene.input.PushKeyDown(KeyCode::A); }
    Vector3 Head() const { return player->transform().position(); }
    float HolderY() const { return holder->transform().position().y; }

    float dt = 1.0f / 60.0f;
    Scene scene;
    GameState* state = nullptr;
    GuideManager* guide = nullptr;
    GameObject* player = nullptr;
    GameObject* holder = nullptr;
    PlayerController* controller = nullptr;
    PlayerSpeed* speed = nullptr;
    PerfectTransitionHandler* handler = nullptr;
    CircleCollider2D* collider = nullptr;
    int transitions = 0;
    int requests = 0;
};

TEST_F(PlayerControllerTest, PeriodsComeFromTheCurveLengths) {
    EXPECT_NEAR(controller->GetPlayerSpeedAlongCurve(), COMBO_LENGTH / 0.3f, 0.02f);
    EXPECT_NEAR(controller->newTransitionPeriod(), 0.4f, 1e-3f);
    // Half the visible height from the holder's z and a 60 degree field of view.
    EXPECT_NEAR(controller->cameraHalfHeight(), 20.0f * std::tan(0.5235988f), 1e-3f);
}

TEST_F(PlayerControllerTest, ParkedBelowTheHolderUntilTheFirstTouchStartsTheRun) {
    Step(30);
    EXPECT_TRUE(state->IsGameIdle());
    EXPECT_NEAR(Head().x, -2.0f, 1e-5f);
    EXPECT_NEAR(Head().y, HolderY() - 3.0f, ONE_FRAME_OF_CAMERA);
    EXPECT_FALSE(collider->enabled()) << "the head hits nothing before the run";
    PressA();  // taps are not read outside a run
    Step();
    EXPECT_EQ(transitions, 0);

    int started = 0;
    state->OnGameStartedEvent.Subscribe([&] { ++started; });
    controller->OnFirstTouch();
    EXPECT_TRUE(state->IsInGame());
    EXPECT_EQ(started, 1);
    EXPECT_EQ(transitions, 1) << "the first tap is also the first lane change";
    EXPECT_TRUE(controller->isTransitionStarted);
    EXPECT_TRUE(collider->enabled());
    EXPECT_FALSE(controller->isFirstTouch);
    controller->OnFirstTouch();  // only once
    EXPECT_EQ(started, 1);
    EXPECT_EQ(transitions, 1);

    Step(30);  // 0.5 s: the 0.4 s change is over
    EXPECT_FALSE(controller->isTransitionStarted);
    EXPECT_NEAR(Head().x, 2.0f, 1e-5f) << "landed on the lane at +2";
}

// A second tap during a normal change of 0.4 s, at a frame time that lets a frame fall
// between 0.297 s and 0.3 s.
struct QueueCase {
    const char* name;
    float tapAt;               // seconds into the first change
    bool combo;                // the rest of the first change runs on the combo curve
    bool secondCombo;          // the change the queued tap starts is a combo change
    float minStart, maxStart;  // when the second change starts
};

class PlayerTapQueueTest : public PlayerControllerTest, public ::testing::WithParamInterface<QueueCase> {};

TEST_P(PlayerTapQueueTest, QueuedTapSwitchesToComboOrWaitsForTheLimit) {
    const QueueCase& c = GetParam();
    dt = 0.0099f;
    Step();
    controller->OnFirstTouch();
    float t = 0.0f;
    bool tapped = false, sawCombo = false;
    while (transitions < 2 && t < 1.0f) {
        if (!tapped && t + dt >= c.tapAt - 1e-6f) {
            PressA();
            tapped = true;
        }
        Step();
        t += dt;
        if (transitions < 2) sawCombo = sawCombo || controller->shouldUseComboCurve();
    }
    ASSERT_EQ(transitions, 2);
    EXPECT_EQ(sawCombo, c.combo);
    EXPECT_GT(t, c.minStart);
    EXPECT_LE(t, c.maxStart + 1e-4f);
    EXPECT_NEAR(controller->curveStartPositon.x, 2.0f, 1e-5f) << "from the lane it was heading to";
    EXPECT_EQ(controller->shouldUseComboCurve(), c.secondCombo);
    EXPECT_TRUE(controller->isLeft) << "heading back to the lane at -2";
}

INSTANTIATE_TEST_SUITE_P(Examples, PlayerTapQueueTest,
                         ::testing::Values(QueueCase{"combo_then_combo_chain", 0.1f, true, true, 0.297f, 0.3f},
                                           QueueCase{"no_combo_cut_short_at_the_limit", 0.25f, false, false, 0.297f, 0.3f},
                                           QueueCase{"starts_in_the_same_frame", 0.35f, false, false, 0.35f, 0.36f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerControllerTest, AtMostThreeTapsQueue) {
    controller->OnFirstTouch();
    for (int i = 0; i < 5; ++i) {
        PressA();
        Step();
    }
    EXPECT_EQ(controller->_tapCount, 3);
}

TEST_F(PlayerControllerTest, TapsOnTheUiDoNotSwingTheHead) {
    controller->OnFirstTouch();
    Step(40);
    ASSERT_FALSE(controller->isTransitionStarted);
    scene.input.SetScreenSize(540, 960);
    GameObject& canvas = scene.CreateGameObject("Canvas");
    canvas.AddComponent<Canvas>();
    GameObject& button = scene.CreateGameObject("Pause", &canvas.transform());
    auto& rt = button.AddComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = rt.pivot = {0, 1};
    rt.sizeDelta = {200, 200};
    button.AddComponent<UiImage>();
    button.AddComponent<Button>();
    scene.input.PushPointerDown(20, 20);  // on the button, top-left
    Step();
    EXPECT_EQ(transitions, 1);
    scene.input.PushPointerUp(20, 20);
    scene.input.PushPointerDown(300, 700);  // on the track
    Step();
    EXPECT_EQ(transitions, 2);
}

TEST_F(PlayerControllerTest, LeavingTheViewRequestsGameOverOnceUntilTheRunEnds) {
    controller->OnFirstTouch();
    Step(30);
    SecondChanceManager::isPlayerOutsideCameraView = false;
    const float lower = HolderY() - controller->cameraHalfHeight() - 1.0f;
    player->transform().SetPosition({Head().x, lower - 5.0f, 0.0f});
    Step(3);
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(controller->IsGameOverRequested);
    EXPECT_TRUE(SecondChanceManager::isPlayerOutsideCameraView);
    EXPECT_TRUE(state->IsInGame()) << "the request does not change the state";

    state->currentState(GameState::State::GameOver);
    EXPECT_FALSE(controller->IsGameOverRequested);
    Step();
    EXPECT_NEAR(Head().y, HolderY() - 3.0f, ONE_FRAME_OF_CAMERA) << "parked again once the run is over";
}

TEST_F(PlayerControllerTest, AStartedChangeFinishesAfterTheRunEndsAndIsThenParked) {
    controller->OnFirstTouch();
    Step(5);
    state->currentState(GameState::State::GameOver);
    Step(10);
    EXPECT_TRUE(controller->isTransitionStarted);
    EXPECT_GT(Head().x, -2.0f);
    Step(20);
    EXPECT_FALSE(controller->isTransitionStarted);
    EXPECT_NEAR(Head().x, -2.0f, 1e-5f);
    EXPECT_NEAR(Head().y, HolderY() - 3.0f, ONE_FRAME_OF_CAMERA);
}

TEST_F(PlayerControllerTest, ATapThatDismissesAHintOnlyDismissesIt) {
    controller->OnFirstTouch();
    Step(40);
    guide->IsBlockGuideShow = true;
    scene.time.timeScale = 0.0f;
    PressA();
    Step();
    EXPECT_FALSE(guide->IsBlockGuideShow);
    EXPECT_FLOAT_EQ(scene.time.timeScale, 1.0f);
    EXPECT_EQ(transitions, 1);
    EXPECT_EQ(controller->_tapCount, 0);
}

TEST_F(PlayerControllerTest, SimulatedTapStartsAChangeFromWhereTheHeadIs) {
    controller->OnFirstTouch();
    Step(40);
    const Vector3 before = Head();
    handler->_isPerfectTransitionChecked = true;
    controller->SimulateTap();
    EXPECT_FALSE(controller->isTouchOn);
    EXPECT_TRUE(controller->isTransitionStarted);
    EXPECT_FALSE(handler->_isPerfectTransitionChecked);
    EXPECT_EQ(transitions, 1) << "no event for a simulated tap";
    EXPECT_EQ(controller->curveStartPositon, before);
    PressA();  // touch is off now
    Step();
    EXPECT_EQ(controller->_tapCount, 0);
}

// Subscribes to the idle event in its own Awake, after the game state's creation.
class LateIdleListener : public Component {
public:
    GameState* state = nullptr;
    int idles = 0;
    void Awake() override { state->OnGameIdleEvent.Subscribe([this] { ++idles; }); }
};

TEST(GameStateTest, EverySetRaisesItsEventAndARequestChangesNothing) {
    Scene scene;
    GameObject& gm = scene.CreateGameObject("GameManager");
    auto& state = gm.AddComponent<GameState>();
    auto& late = scene.CreateGameObject("Listener").AddComponent<LateIdleListener>();
    late.state = &state;
    scene.Load();
    EXPECT_EQ(late.idles, 0) << "a listener added after the state's creation misses the initial idle";
    EXPECT_TRUE(state.IsGameIdle());
    std::vector<std::string> calls;
    state.OnGameIdleEvent.Subscribe([&] { calls.push_back("idle"); });
    state.OnGameStartedEvent.Subscribe([&] { calls.push_back("started"); });
    state.OnGameOverEvent.Subscribe([&] { calls.push_back("over"); });
    state.OnRequestGameOverEvent.Subscribe([&] { calls.push_back("request"); });
    state.currentState(GameState::State::InGame);
    state.currentState(GameState::State::InGame);  // raised again
    state.RequestGameOver();
    EXPECT_TRUE(state.IsInGame());
    state.currentState(GameState::State::GameOver);
    state.currentState(GameState::State::Idle);
    state.currentState(GameState::State::InGame);
    EXPECT_EQ(calls, (std::vector<std::string>{"started", "started", "request", "over", "idle", "started"}));
}

}  // namespace
