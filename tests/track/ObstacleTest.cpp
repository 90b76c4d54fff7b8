// Obstacles, their warning markers and the lane warning in a small scene: a game
// manager with the game state, the obstacle generator and the lane warning; a real head
// (the lanes at +2 and -2, lane changes of 0.4 s) with its live count; and the camera
// holder with its main camera and the warning icon. The camera's pursuit curves are
// flat at 0, so the holder simply keeps pace with the head. The game manager is made
// before the camera, as in the game's scene.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "flow/GameState.h"
#include "platform/BoxCollider2D.h"
#include "platform/CircleCollider2D.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "player/CameraMovement.h"
#include "player/CameraSpeed.h"
#include "player/FadeOutOnGameOver.h"
#include "player/HermitianCurve.h"
#include "player/PlayerController.h"
#include "player/PlayerSpeed.h"
#include "player/ScoreComponent.h"
#include "support/HeadRig.h"
#include "support/SceneFixture.h"
#include "support/TakenRecorder.h"
#include "track/ChangeLaneWarningManager.h"
#include "track/ObstacleFollower.h"
#include "track/ObstacleGenerator.h"
#include "track/PlayerHitObstacle.h"
#include "ui/SecondChanceManager.h"

namespace {

constexpr float STEP = 1.0f / 60.0f;
constexpr float HOLDER_Z = -20.0f;
constexpr float NORMAL_Y = 5.3333333f;  // a normal change of 0.4 s
constexpr float MARKER_Z = -0.5f;
constexpr float MARKER_X = 2.5f;
constexpr float MARKER_ABOVE = 0.5f;
constexpr float WAIT_ABOVE_HOLDER = 8.0f;
constexpr float MARKER_FADE = 1.0f;
constexpr float OBSTACLE_FADE = 0.5f;
constexpr float NEVER = 100.0f;  // a period no test lives to see

class ObstacleTest : public ::testing::Test {
protected:
    void Build(int poolSize = 3) {
        GameObject& gm = scene.CreateGameObject("GameManager");
        gm.tag = "GameManager";
        state = &gm.AddComponent<GameState>();
        generator = &gm.AddComponent<ObstacleGenerator>();
        lane = &gm.AddComponent<ChangeLaneWarningManager>();

        player = &scene.CreateGameObject("Player");
        player->tag = "Player";
        controller = &head_rig::AddController(*player, NORMAL_Y, 3.0f);
        live = &player->AddComponent<ScoreComponent>();
        player->AddComponent<CircleCollider2D>().radius = 0.5f;

        // Constant factors of 0: the holder keeps to the head's cruising speed.
        holder = &head_rig::AddCameraHolder(scene, *player, 0.0f, HOLDER_Z);
        icon = &scene.CreateGameObject("LaneWarningIcon", &holder->transform());
        icon->transform().localPosition = {0.0f, 6.0f, 19.0f};
        icon->SetActive(false);

        generator->maxObstacleCount = poolSize;
        generator->obstacleTemplate = [this](GameObject& root) {
            root.tag = "Obstacle";
            root.AddComponent<BoxCollider2D>().size = {2.6f, 1.0f};
            root.AddComponent<MeshRenderer>(PrimitiveType::Cube, std::make_shared<Material>(Color::Red()));
            root.AddComponent<FadeOutOnGameOver>().fadeDuration = OBSTACLE_FADE;
            root.AddComponent<PlayerHitObstacle>();
            pool.push_back(&root);
        };
        generator->obstacleWarningTemplate = [this](GameObject& root) {
            root.transform().localPosition = {0.0f, 0.0f, MARKER_Z};
            root.AddComponent<SpriteRenderer>();
            auto& f = root.AddComponent<ObstacleFollower>();
            f.obstacleOffsetX = MARKER_X;
            f.obstacleOffsetY = MARKER_ABOVE;
            f.cameraHolderOffsetY = WAIT_ABOVE_HOLDER;
            f.fadeDuration = MARKER_FADE;
            root.AddComponent<TakenRecorder>().taken = &markers;
        };
        generator->gameState = state;
        generator->changeLaneWarningManager = lane;
        generator->playerController = controller;
        lane->gameState = state;
        lane->warningIcon = icon;
        lane->playerController = controller;

        controller->PlayerTransitionStartedEvent.Subscribe([this] { ++transitions; });
        state->OnRequestGameOverEvent.Subscribe([this] { ++gameOverRequests; });
        scene.Load();
        Step();

        // Level tuning as the level table would set it; tests change what they need.
        Period(NEVER);
        generator->LaneProbabilityForPlayer(0.0f);  // across from the head: no contact unless asked
        generator->TimeoutToShowWarning(0.0f);
        generator->WarningDuration(0.0f);
        live->SetScore(10);
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) scene.Step(STEP);
    }
    void StepFor(float seconds) { Step(static_cast<int>(seconds / STEP + 0.5f)); }

    // The first tap: in game, and the head lands on the lane at +2 (isLeft cleared).
    void StartRun() {
        controller->OnFirstTouch();
        Step(30);
        ASSERT_FALSE(controller->isTransitionStarted);
        ASSERT_FALSE(controller->isLeft);
    }
    void Period(float seconds) {
        generator->MinPeriodInSeconds(seconds);
        generator->MaxPeriodInSeconds(seconds);
    }
    void Tap() { scene.input.PushKeyDown(KeyCode::A); }

    // A block placed at y; true when an obstacle went level with it.
    bool Block(float y, int number = 1) {
        const std::size_t before = markers.size();
        generator->OnBlockCreated(Vector3(0.0f, y, 0.0f), number);
        const bool placed = generator->LastObstacleDistance() == 0;
        EXPECT_EQ(markers.size(), before + (placed ? 1u : 0u)) << "one marker per obstacle";
        return placed;
    }
    // The obstacle of the newest marker.
    GameObject* Newest() const {
        if (markers.empty() || !markers.back()) return nullptr;
        const auto* f = markers.back()->GetComponent<ObstacleFollower>();
        return f ? f->target.Get() : nullptr;
    }
    float HolderY() const { return holder->transform().position().y; }
    float HeadY() const { return player->transform().position().y; }

    Scene scene;
    GameState* state = nullptr;
    ObstacleGenerator* generator = nullptr;
    ChangeLaneWarningManager* lane = nullptr;
    GameObject* player = nullptr;
    PlayerController* controller = nullptr;
    ScoreComponent* live = nullptr;
    GameObject* holder = nullptr;
    GameObject* icon = nullptr;
    std::vector<GameObject*> pool;
    std::vector<ObjectPool::Lease> markers;  // every marker handed out, oldest first
    int transitions = 0;
    int gameOverRequests = 0;
};

TEST_F(ObstacleTest, PoolIsMadeOnceSwitchedOffAndTheTimerRunsOnlyInGame) {
    Build(3);
    ASSERT_EQ(pool.size(), 3u);
    for (std::size_t i = 0; i < pool.size(); ++i) {
        EXPECT_EQ(pool[i]->name, "Obstacle_" + std::to_string(i));
        EXPECT_FALSE(pool[i]->activeSelf());
    }

    Period(1.0f);
    StepFor(3.0f);  // idle: the timer stands
    EXPECT_FALSE(Block(HolderY()));

    StartRun();    // 0.5 s in game
    StepFor(0.4f);
    EXPECT_FALSE(Block(HolderY())) << "0.9 s of a 1 s period";
    StepFor(0.15f);
    ASSERT_TRUE(Block(HolderY() + 4.0f));
    EXPECT_EQ(pool.size(), 3u) << "the pool is not grown";
    EXPECT_EQ(Newest(), pool[0]);
    EXPECT_TRUE(pool[0]->activeSelf());
    EXPECT_NEAR(pool[0]->transform().position().y, HolderY() + 4.0f, 1e-4f);
    EXPECT_FLOAT_EQ(pool[0]->transform().position().z, 0.0f);

    EXPECT_FALSE(Block(HolderY())) << "the period starts again from the obstacle";
    EXPECT_EQ(generator->LastObstacleDistance(), 1);
}

// An obstacle is due; blocks come with these numbers. It goes beside the first block
// whose predecessor costs less than 40 % of the live count.
struct LiveCase {
    const char* name;
    int live;
    int before;                // the block placed before the obstacle fell due
    std::vector<int> numbers;  // blocks placed while it is due
    int placedAt;              // index into numbers, or -1 for never
};

class ObstacleLiveCountTest : public ObstacleTest, public ::testing::WithParamInterface<LiveCase> {};

TEST_P(ObstacleLiveCountTest, PlacedOnlyBesideABlockTheSnakeCanAfford) {
    const LiveCase& c = GetParam();
    Build(3);
    StartRun();
    live->SetScore(c.live);
    EXPECT_FALSE(Block(HolderY(), c.before));
    Period(0.5f);
    Step(2);

    int placedAt = -1;
    for (std::size_t i = 0; i < c.numbers.size() && placedAt < 0; ++i) {
        if (Block(HolderY() + static_cast<float>(i), c.numbers[i])) placedAt = static_cast<int>(i);
    }
    EXPECT_EQ(placedAt, c.placedAt);
    if (placedAt < 0) {
        // Still due: a snake grown long enough gets it at the next affordable block.
        live->SetScore(10);
        EXPECT_TRUE(Block(HolderY(), 1));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ObstacleLiveCountTest,
    ::testing::Values(LiveCase{"live10_waits_past_5_and_4_for_a_3", 10, 9, {5, 4, 3, 7}, 3},
                      LiveCase{"live10_at_once_behind_a_1", 10, 1, {8}, 0},
                      LiveCase{"live3_waits_past_a_2_for_a_1", 3, 9, {2, 1, 6}, 2},
                      LiveCase{"live2_never", 2, 1, {1, 1, 1, 1, 1}, -1},
                      LiveCase{"live1_never", 1, 1, {1, 1, 1}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

struct SideCase {
    const char* name;
    float probability;
    int extraTaps;  // after the first: 0 leaves the head at +2 (isLeft clear), 1 at -2
    float x;
};

class ObstacleSideTest : public ObstacleTest, public ::testing::WithParamInterface<SideCase> {};

TEST_P(ObstacleSideTest, LaneProbabilityPicksTheHeadsSideOrTheOther) {
    const SideCase& c = GetParam();
    Build(3);
    StartRun();
    for (int i = 0; i < c.extraTaps; ++i) {
        Tap();
        Step(30);
    }
    generator->LaneProbabilityForPlayer(c.probability);
    Period(0.5f);
    for (int i = 0; i < 5; ++i) {  // through the pool's wrap
        StepFor(0.55f);
        ASSERT_TRUE(Block(HolderY() + 12.0f)) << i;
        ASSERT_NE(Newest(), nullptr);
        EXPECT_EQ(Newest(), pool[static_cast<std::size_t>(i) % pool.size()]);
        EXPECT_FLOAT_EQ(Newest()->transform().position().x, c.x) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, ObstacleSideTest,
                         ::testing::Values(SideCase{"always_the_heads_side_right", 1.0f, 0, 3.1f},
                                           SideCase{"always_the_heads_side_left", 1.0f, 1, -3.1f},
                                           SideCase{"never_the_heads_side_right", 0.0f, 0, -3.1f},
                                           SideCase{"never_the_heads_side_left", 0.0f, 1, 3.1f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObstacleTest, SwitchingLanesInTimeNeverShowsTheLaneWarning) {
    Build();
    generator->TimeoutToShowWarning(1.0f);
    generator->WarningDuration(0.5f);
    EXPECT_FLOAT_EQ(generator->TimeoutToShowWarning(), 1.0f);
    EXPECT_FLOAT_EQ(generator->WarningDuration(), 0.5f);
    int requests = 0;
    lane->RequestObstacleEvent.Subscribe([&](bool) { ++requests; });

    StartRun();
    bool everShown = false;
    for (int frame = 0; frame < 8 * 60; ++frame) {
        if (frame % 55 == 0) Tap();  // every 0.92 s
        Step();
        everShown = everShown || icon->activeSelf() || lane->isWarningShown();
    }
    EXPECT_GE(transitions, 9);
    EXPECT_FALSE(everShown);
    EXPECT_EQ(requests, 0);
}

class ObstacleLaneWarningTest : public ObstacleTest, public ::testing::WithParamInterface<int> {};

TEST_P(ObstacleLaneWarningTest, StayingInALaneShowsTheWarningThenAsksForAnObstacleThere) {
    const int taps = GetParam();  // 1: the head stays at +2 (isLeft clear), 2: at -2
    const bool left = taps == 2;
    Build();
    // A timed obstacle would go across from the head.
    generator->TimeoutToShowWarning(1.0f);
    generator->WarningDuration(0.5f);
    std::vector<bool> requests;
    lane->RequestObstacleEvent.Subscribe([&](bool l) { requests.push_back(l); });

    StartRun();
    if (taps == 2) {
        Tap();
        Step(30);
    }
    ASSERT_EQ(controller->isLeft, left);
    // Counted from the last lane change, which began 0.5 s ago.
    float t = 0.5f, shownAt = -1.0f, requestedAt = -1.0f;
    while (t < 2.0f && requestedAt < 0.0f) {
        Step();
        t += STEP;
        if (shownAt < 0.0f && icon->activeSelf()) shownAt = t;
        if (!requests.empty()) requestedAt = t;
    }
    EXPECT_NEAR(shownAt, 1.0f, 2.0f * STEP);
    EXPECT_NEAR(requestedAt, 1.5f, 2.0f * STEP);
    EXPECT_FLOAT_EQ(icon->transform().localPosition.x, left ? -2.0f : 2.0f) << "on the head's side";
    EXPECT_FLOAT_EQ(icon->transform().localPosition.y, 6.0f);
    EXPECT_FLOAT_EQ(icon->transform().localPosition.z, 19.0f);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], left);
    EXPECT_FALSE(icon->activeSelf()) << "hidden once the obstacle is asked for";
    EXPECT_FALSE(lane->isWarningShown());

    ASSERT_TRUE(Block(HolderY() + 12.0f)) << "due at once: the last obstacle is long gone";
    EXPECT_FLOAT_EQ(Newest()->transform().position().x, left ? -3.1f : 3.1f);

    // The count starts again after the request.
    StepFor(0.9f);
    EXPECT_FALSE(icon->activeSelf());
    StepFor(0.15f);
    EXPECT_TRUE(icon->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Sides, ObstacleLaneWarningTest, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 2 ? std::string("left") : std::string("right"); });

// A lane-warning request for the right side while timed obstacles go left.
struct RequestCase {
    const char* name;
    float after;  // seconds since the last obstacle
    bool dueAtOnce;
};

class ObstacleRequestTest : public ObstacleTest, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(ObstacleRequestTest, RequestSoonAfterAnObstacleWaitsForTheTimerButKeepsItsSide) {
    const RequestCase& c = GetParam();
    Build(3);
    StartRun();
    Period(1.0f);
    StepFor(0.55f);
    ASSERT_TRUE(Block(HolderY()));
    ASSERT_FLOAT_EQ(Newest()->transform().position().x, -3.1f);

    StepFor(c.after);
    lane->RequestObstacleEvent.Invoke(false);
    if (!c.dueAtOnce) {
        EXPECT_FALSE(Block(HolderY())) << "within half a second of the last obstacle";
        StepFor(1.0f - c.after + 0.05f);
    }
    ASSERT_TRUE(Block(HolderY() + 12.0f));
    EXPECT_FLOAT_EQ(Newest()->transform().position().x, 3.1f) << "the requested side";

    StepFor(1.05f);
    ASSERT_TRUE(Block(HolderY() + 4.0f));
    EXPECT_FLOAT_EQ(Newest()->transform().position().x, -3.1f) << "the request is spent";
}

INSTANTIATE_TEST_SUITE_P(Examples, ObstacleRequestTest,
                         ::testing::Values(RequestCase{"after_0_3_s_waits", 0.3f, false},
                                           RequestCase{"after_0_6_s_at_once", 0.6f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObstacleTest, ZeroTimeoutOrNoRunTakesTheLaneWarningDown) {
    Build();
    generator->TimeoutToShowWarning(1.0f);
    generator->WarningDuration(0.5f);
    int requests = 0;
    lane->RequestObstacleEvent.Subscribe([&](bool) { ++requests; });
    StartRun();
    StepFor(0.6f);
    ASSERT_TRUE(icon->activeSelf());

    generator->TimeoutToShowWarning(0.0f);
    Step();
    EXPECT_FALSE(icon->activeSelf());
    bool everShown = false;
    for (int i = 0; i < 6 * 60; ++i) {
        Step();
        everShown = everShown || icon->activeSelf();
    }
    EXPECT_FALSE(everShown);
    EXPECT_EQ(requests, 0);

    // Back on: the count restarted when the icon went down; a death takes it down too.
    generator->TimeoutToShowWarning(1.0f);
    StepFor(1.05f);
    ASSERT_TRUE(icon->activeSelf());
    state->currentState(GameState::State::GameOver);
    Step();
    EXPECT_FALSE(icon->activeSelf());
    StepFor(2.0f);
    EXPECT_FALSE(icon->activeSelf());
    EXPECT_EQ(requests, 0);
}

TEST_F(ObstacleTest, WithoutTheGeneratorTheWarningStaysUpAndNothingIsAsked) {
    Build();
    generator->TimeoutToShowWarning(1.0f);
    generator->WarningDuration(0.5f);
    scene.Destroy(*generator);  // takes its subscription with it
    Step();
    StartRun();
    StepFor(2.0f);  // past the 1.5 s of warning and request
    EXPECT_TRUE(icon->activeSelf());
    EXPECT_TRUE(lane->isWarningShown());
    Tap();  // a lane change still takes it down
    Step();
    EXPECT_FALSE(icon->activeSelf());
}

TEST_F(ObstacleTest, MarkerWaitsInTheViewThenRidesWithItsObstacleForTheWholeFade) {
    Build(1);
    StartRun();
    Period(0.5f);
    generator->LaneProbabilityForPlayer(1.0f);
    StepFor(0.55f);
    ASSERT_TRUE(Block(HolderY() + 20.0f));  // far up the track, right side
    ObjectPool::Lease marker = markers.back();
    GameObject* obstacle = pool[0];
    const auto* sprite = marker->GetComponent<SpriteRenderer>();

    float t = 0.0f;
    float lastAlpha = 1.0f;
    bool movedAnew = false;
    generator->LaneProbabilityForPlayer(0.0f);
    while (marker && t < 2.0f) {
        Step();
        t += STEP;
        if (!marker) break;
        if (!movedAnew && t >= 0.55f) {
            // The pooled obstacle is placed anew below the marker's wait height, across.
            ASSERT_TRUE(Block(HolderY() + 3.0f));
            ASSERT_EQ(Newest(), obstacle);
            movedAnew = true;
            Step();
            t += STEP;
        }
        const Vector3 at = obstacle->transform().position();
        const Vector3 p = marker->transform().position();
        EXPECT_FLOAT_EQ(p.x, at.x > 0.0f ? MARKER_X : -MARKER_X) << t;
        EXPECT_NEAR(p.y, std::min(at.y, HolderY() + WAIT_ABOVE_HOLDER) + MARKER_ABOVE, 1e-4f) << t;
        EXPECT_FLOAT_EQ(p.z, MARKER_Z);
        EXPECT_LE(sprite->color.a, lastAlpha);
        lastAlpha = sprite->color.a;
        if (std::fabs(t - 0.5f) < 0.5f * STEP) {
            EXPECT_NEAR(sprite->color.a, 0.75f, 0.04f) << "quadratic ease-in: slow at first";
        }
        if (t < 0.5f) {
            EXPECT_NEAR(p.y, HolderY() + WAIT_ABOVE_HOLDER + MARKER_ABOVE, 1e-4f) << "waiting in the view";
        }
    }
    EXPECT_TRUE(movedAnew);
    EXPECT_FALSE(marker) << "destroyed after its fade";
    EXPECT_GE(t, MARKER_FADE);
    EXPECT_LE(t, MARKER_FADE + 3.0f * STEP);
    EXPECT_FLOAT_EQ(obstacle->transform().position().x, -3.1f);
}

TEST_F(ObstacleTest, HeadRunningIntoAnObstacleRequestsOneGameOverAsAHit) {
    Build(3);
    StartRun();
    Period(0.5f);
    generator->LaneProbabilityForPlayer(1.0f);
    StepFor(0.55f);
    ASSERT_TRUE(Block(HeadY() + 3.0f));  // the head's lane, +2, covered by the box
    GameObject* obstacle = Newest();
    auto* box = obstacle->GetComponent<BoxCollider2D>();

    // Something else on it is no death.
    GameObject& other = scene.CreateGameObject("Stray");
    other.tag = "Block";
    other.AddComponent<CircleCollider2D>();
    other.transform().SetPosition(obstacle->transform().position());
    Step(3);
    EXPECT_EQ(gameOverRequests, 0);
    EXPECT_TRUE(box->enabled());
    scene.Destroy(other);

    SecondChanceManager::isPlayerOutsideCameraView = true;
    for (int i = 0; i < 120 && gameOverRequests == 0; ++i) Step();
    EXPECT_EQ(gameOverRequests, 1);
    EXPECT_FALSE(SecondChanceManager::isPlayerOutsideCameraView) << "a hit, not a fall behind the camera";
    EXPECT_FALSE(box->enabled());
    EXPECT_NEAR(HeadY(), obstacle->transform().position().y - 1.0f, 0.3f) << "at the contact";
    StepFor(1.0f);  // the head runs on through it
    EXPECT_EQ(gameOverRequests, 1);
}

// Without a fade to switch it off, the obstacle's own switch-off is what keeps a head
// that leaves and comes back from dying twice.
class BareObstacleTest : public SceneFixture {};

TEST_F(BareObstacleTest, ContactSwitchesItsBoxOffSoTheHeadDiesOnce) {
    GameObject& gm = scene.CreateGameObject("GameManager");
    gm.tag = "GameManager";
    auto& state = gm.AddComponent<GameState>();
    int requests = 0;
    state.OnRequestGameOverEvent.Subscribe([&] { ++requests; });
    GameObject& obstacle = scene.CreateGameObject("Obstacle");
    obstacle.transform().localPosition = {3.1f, 10.0f, 0.0f};
    auto& box = obstacle.AddComponent<BoxCollider2D>();
    box.size = {2.6f, 1.0f};
    obstacle.AddComponent<PlayerHitObstacle>();
    GameObject& head = scene.CreateGameObject("Head");
    head.tag = "Player";
    head.transform().localPosition = {2.0f, 5.0f, 0.0f};
    head.AddComponent<CircleCollider2D>().radius = 0.5f;
    scene.Load();
    Step();

    SecondChanceManager::isPlayerOutsideCameraView = true;
    for (int pass = 0; pass < 2; ++pass) {
        head.transform().localPosition.y = 10.0f;
        Step();
        head.transform().localPosition.y = 5.0f;
        Step();
    }
    EXPECT_EQ(requests, 1);
    EXPECT_FALSE(box.enabled());
    EXPECT_FALSE(SecondChanceManager::isPlayerOutsideCameraView);
}

TEST_F(ObstacleTest, ReusedObstacleComesBackWholeAfterItsFade) {
    Build(2);
    StartRun();
    Period(0.5f);
    StepFor(0.55f);
    ASSERT_TRUE(Block(HolderY() + 6.0f));
    GameObject* first = pool[0];
    Step();  // its FadeOutOnGameOver starts and listens for deaths
    state->RequestGameOver();
    StepFor(OBSTACLE_FADE + 0.1f);
    ASSERT_FALSE(first->activeSelf());
    auto* mesh = first->GetComponent<MeshRenderer>();
    ASSERT_FLOAT_EQ(mesh->sharedMaterial->color.a, 0.0f);
    ASSERT_FALSE(first->GetComponent<BoxCollider2D>()->enabled());

    StepFor(0.55f);
    ASSERT_TRUE(Block(HolderY() + 6.0f));
    EXPECT_EQ(Newest(), pool[1]);
    StepFor(0.55f);
    ASSERT_TRUE(Block(HolderY() + 7.0f));
    ASSERT_EQ(Newest(), first);
    EXPECT_TRUE(first->activeSelf());
    EXPECT_TRUE(first->GetComponent<BoxCollider2D>()->enabled());
    EXPECT_FLOAT_EQ(mesh->sharedMaterial->color.a, 1.0f);
    StepFor(1.0f);
    EXPECT_TRUE(first->activeSelf());
}

TEST_F(ObstacleTest, ObstaclesFarBehindTheCameraAreRetiredOldestFirstOnePerBlock) {
    Build(3);
    StartRun();
    Period(0.5f);
    StepFor(0.55f);
    ASSERT_TRUE(Block(HolderY()));
    GameObject* a = Newest();
    StepFor(0.55f);
    ASSERT_TRUE(Block(HolderY() + 1.0f));
    GameObject* b = Newest();
    const float ay = a->transform().position().y;
    const float by = b->transform().position().y;
    Period(NEVER);
    StepFor(0.55f);  // nothing more is due

    const float holderY = HolderY();
    auto holderAt = [&](float y) {
        Vector3 p = holder->transform().position();
        p.y = y;
        holder->transform().SetPosition(p);
    };
    holderAt(ay + 14.9f);
    EXPECT_FALSE(Block(HolderY() + 20.0f));
    EXPECT_TRUE(a->activeSelf()) << "within 15 of the holder";

    holderAt(by + 15.1f);  // both far behind now
    Block(HolderY() + 20.0f);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_TRUE(b->activeSelf()) << "one per block";
    Block(HolderY() + 20.0f);
    EXPECT_FALSE(b->activeSelf());
    Block(HolderY() + 20.0f);  // the oldest entry is out of play: nothing to do
    holderAt(holderY);  // back before the head notices

    Period(0.5f);
    StepFor(0.55f);
    ASSERT_TRUE(Block(HolderY() + 2.0f));
    EXPECT_EQ(Newest(), pool[2]);
    StepFor(0.55f);
    ASSERT_TRUE(Block(HolderY() + 3.0f));
    EXPECT_EQ(Newest(), a) << "the pool wraps";
    EXPECT_TRUE(a->activeSelf());
}

TEST_F(ObstacleTest, ResetClearsADueObstacleAndAPendingRequest) {
    Build(3);
    StartRun();
    Period(1.0f);
    StepFor(0.6f);
    lane->RequestObstacleEvent.Invoke(false);  // due at once, on the right
    generator->Reset();
    EXPECT_EQ(generator->LastObstacleDistance(), 0);
    EXPECT_FALSE(Block(HolderY()));
    EXPECT_EQ(generator->LastObstacleDistance(), 1);

    StepFor(1.05f);
    ASSERT_TRUE(Block(HolderY()));
    EXPECT_FLOAT_EQ(Newest()->transform().position().x, -3.1f) << "across from the head, not the dropped request's side";
}

TEST_F(ObstacleTest, EmptyPoolPlacesNothing) {
    Build(0);
    EXPECT_TRUE(pool.empty());
    StartRun();
    Period(0.5f);
    StepFor(0.55f);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Block(HolderY()));
    EXPECT_EQ(generator->LastObstacleDistance(), 3);
    EXPECT_TRUE(markers.empty());
}

}  // namespace
