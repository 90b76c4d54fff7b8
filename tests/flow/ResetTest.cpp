// The snake between runs: hidden at game over, a fresh snake of four on the restart tap
// that slides into view and starts the next run without a further tap, the revived head
// brought back into view, and the progress wipe. The player is built as in the game
// scene (controller, speed, live count, body chain, number, badge, chain head) under a
// camera holder that climbs on its own.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "flow/GameState.h"
#include "flow/LevelManager.h"
#include "flow/ResetPlayer.h"
#include "flow/ResetProgress.h"
#include "flow/ScoreSystem.h"
#include "platform/CircleCollider2D.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "player/BodyChain.h"
#include "player/FollowComponent.h"
#include "player/FollowableComponent.h"
#include "player/PlayerController.h"
#include "player/PlayerLiveCalculator.h"
#include "player/PlayerSpeed.h"
#include "player/ScoreComponent.h"
#include "support/HeadRig.h"
#include "ui/GameOverPopup.h"

namespace {

// At 60 steps a second, timings in these tests turn into whole frames: 0.1 s is 6 frames, 0.25 s
// is 15 and 0.3 s is 18.
constexpr float STEP = 1.0f / 60.0f;
constexpr float EPS = 1e-4f;
constexpr float INITIAL_SPEED = 2.5f;  // the head's; the camera's default speed is 3

// Keeps the statistics lines and swallows the rest of the log.
class LogCapture {
public:
    // The sink lambda keeps a raw pointer to this object, so the object must stay in place while
    // the sink is set. The destructor takes the sink out before the mutex and the list go away.
    LogCapture() {
        Log::SetSink([this](const std::string& line) {
            if (line.find("StatisticsManager Send") == std::string::npos) return;
            std::lock_guard<std::mutex> lock(_mutex);
            _sent.push_back(line);
        });
    }
    ~LogCapture() { Log::SetSink(nullptr); }
    // Lines that hold part and also, when given, also.
    int Count(const std::string& part, const std::string& also = "") {
        std::lock_guard<std::mutex> lock(_mutex);
        int n = 0;
        for (const auto& l : _sent) {
            // The comparisons and the && bind tighter than ?:, so the whole condition picks 1 or
            // 0. With the default empty also, find returns 0 for any line, so part alone decides.
            n += l.find(part) != std::string::npos && l.find(also) != std::string::npos ? 1 : 0;
        }
        return n;
    }

private:
    std::mutex _mutex;
    std::vector<std::string> _sent;
};

// Counts the game-over screen coming up and going away (its object's enable and disable).
class ScreenSpy : public Component {
public:
    void OnEnable() override { ++shows; }
    void OnDisable() override { ++hides; }
    int shows = 0, hides = 0;
};

// Builds the scene by hand and drives it frame by frame. The usual order of calls is PlayAndDie,
// then StepFor until the screen accepts taps, then TapContinue and StepUntilInGame. The raw
// pointers refer to objects owned by the scene member, so they are good for as long as the Rig
// lives.
class Rig {
public:
    Rig() {
        scene.SetSettingsStore(&store);
        GameObject& gm = scene.CreateGameObject("GameManager");
        gm.tag = "GameManager";
        state = &gm.AddComponent<GameState>();
        scoreSystem = &gm.AddComponent<ScoreSystem>();

        player = &scene.CreateGameObject("Player");
        player->tag = "Player";
        controller = &head_rig::AddController(*player);
        // AddController is expected to have put the PlayerSpeed on the player already; the next
        // line uses the pointer unchecked.
        speed = player->GetComponent<PlayerSpeed>();
        speed->initialSpeed = INITIAL_SPEED;
        live = &player->AddComponent<PlayerLiveCalculator>();
        chain = &player->AddComponent<BodyChain>();
        chain->maxBodyCount = 8;
        // Builds one body segment. The mesh has to be the segment root's first child, because
        // BodyVisible looks for the renderer at child 0.
        chain->bodyElement = [](GameObject& root) {
            root.AddComponent<FollowComponent>();
            root.scene().CreateGameObject("Mesh", &root.transform()).AddComponent<MeshRenderer>();
        };
        headScore = &player->AddComponent<ScoreComponent>();
        collider = &player->AddComponent<CircleCollider2D>();
        reset = &player->AddComponent<ResetPlayer>();

        number = &scene.CreateGameObject("Number", &player->transform()).AddComponent<TextMesh>();
        badge = &scene.CreateGameObject("Badge", &player->transform()).AddComponent<SpriteRenderer>();
        // The badge starts without a sprite and switched off. The restart test relies on this:
        // showing the snake again must not switch on a badge that has no picture.
        badge->SetEnabled(false);
        GameObject& chainHead = scene.CreateGameObject("ChainHead", &player->transform());
        chainHead.tag = "PlayerChainHead";
        trail = &chainHead.AddComponent<FollowableComponent>();
        trail->interpolationStep = 0.1f;
        // Segment k is expected 0.5 * k behind the head; the restart test checks its trail points
        // against this spacing.
        trail->distanceBetweenBodyParts = 0.5f;
        headMesh = &scene.CreateGameObject("HeadMesh", &chainHead.transform()).AddComponent<MeshRenderer>();

        holder = &head_rig::AddCameraHolder(scene, *player);

        GameObject& screen = scene.CreateGameObject("GameOverScreen");
        popup = &screen.AddComponent<GameOverPopup>();
        screenSpy = &screen.AddComponent<ScreenSpy>();
        // Switched off before Load, so that building the screen does not count as a show: tests
        // expect exactly one show after a death.
        screen.SetActive(false);
        reset->gameOverPopup = popup;

        reset->ShowAvailableNewSkinEvent.Subscribe([this] { ++skinAnnouncements; });
        // The frame number is kept with each event, so a test can check both the order of idle and
        // started and that they fall in the same frame.
        state->OnGameIdleEvent.Subscribe([this] { events.emplace_back("idle", scene.time.frameCount); });
        state->OnGameStartedEvent.Subscribe([this] { events.emplace_back("started", scene.time.frameCount); });

        scene.Load();
        Step();
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) scene.Step(STEP);
    }
    // Adding 0.5 before the cast rounds to the nearest frame. Without it, a quotient such as
    // 17.9999 for 0.3 s would be cut to 17 frames.
    void StepFor(float seconds) { Step(static_cast<int>(seconds / STEP + 0.5f)); }

    // A run of a second with a longer snake, then the death the second chance lets through.
    void PlayAndDie(int liveCount = 9) {
        controller->OnFirstTouch();
        Step(60);
        // The number and the live count event are set off by hand, so the snake gets its length
        // without any pick-up. The count includes the head: 9 gives a chain of 8 segments.
        headScore->SetScore(liveCount);
        live->onPlayerLiveCountChanged.Invoke(liveCount);
        // A score other than 0, so that the reset to 0 on the restart tap can be seen.
        scoreSystem->UpdateScore(3);
        // The request flag is raised as in a real death, which lets the restart test check that it
        // is cleared again. The state is then set directly, so nothing gets to judge a second
        // chance.
        controller->IsGameOverRequested = true;
        state->currentState(GameState::State::GameOver);
        // Drops the idle and started events of the first run, leaving the list for those of the
        // restart.
        events.clear();
    }

    // Steps until the run is on again (or gives up after a second).
    int StepUntilInGame() {
        int frames = 0;
        // The limit keeps a restart that does not come from hanging the test; the caller's upper
        // bound on the frame count then fails.
        while (!state->IsInGame() && frames < 60) {
            Step();
            ++frames;
        }
        return frames;
    }

    bool SnakeVisible() const { return headMesh->enabled() && number->enabled() && BodyVisible(); }
    // True for an empty chain, and false as soon as one segment is hidden. A false result
    // therefore does not say that the whole body is hidden.
    bool BodyVisible() const {
        for (GameObject* segment : chain->chain()) {
            if (!segment->transform().GetChild(0)->gameObject().GetComponent<MeshRenderer>()->enabled()) return false;
        }
        return true;
    }
    int PopupShows() const { return screenSpy->shows; }
    int PopupHides() const { return screenSpy->hides; }
    // The player's tap on the game-over screen's continue control.
    void TapContinue() { popup->OnClick(); }

    Vector3 Head() const { return player->transform().position(); }
    float HolderY() const { return holder->transform().position().y; }

    // Members are destroyed in reverse order, so the scene goes first, while the store it points
    // to and the log sink are still there. Keep log and store declared above scene.
    LogCapture log;
    MemorySettingsStore store;
    Scene scene;
    GameState* state = nullptr;
    ScoreSystem* scoreSystem = nullptr;
    GameObject* player = nullptr;
    GameObject* holder = nullptr;
    PlayerController* controller = nullptr;
    PlayerSpeed* speed = nullptr;
    PlayerLiveCalculator* live = nullptr;
    BodyChain* chain = nullptr;
    ScoreComponent* headScore = nullptr;
    CircleCollider2D* collider = nullptr;
    ResetPlayer* reset = nullptr;
    TextMesh* number = nullptr;
    SpriteRenderer* badge = nullptr;
    FollowableComponent* trail = nullptr;
    MeshRenderer* headMesh = nullptr;
    GameOverPopup* popup = nullptr;
    ScreenSpy* screenSpy = nullptr;
    int skinAnnouncements = 0;
    std::vector<std::pair<std::string, int>> events;
};

TEST(ResetPlayerTest, GameOverHidesTheSnakeAndShowsTheScreen) {
    Rig rig;
    rig.PlayAndDie();
    EXPECT_EQ(rig.PopupShows(), 1);
    EXPECT_FALSE(rig.headMesh->enabled());
    EXPECT_FALSE(rig.number->enabled()) << "the head's number goes with the snake";
    EXPECT_FALSE(rig.BodyVisible());
    EXPECT_FALSE(rig.collider->enabled()) << "a hidden snake hits nothing";
    EXPECT_FALSE(rig.reset->isGameOverPopupShown()) << "taps are ignored for a moment";
    rig.StepFor(0.25f);
    EXPECT_TRUE(rig.reset->isGameOverPopupShown());
    EXPECT_FALSE(rig.headMesh->enabled()) << "stays hidden until the restart tap";
}

TEST(ResetPlayerTest, ATapOnlyCountsOnceTheScreenHasBeenUpForAMoment) {
    struct Case {
        float tapAfter;
        bool restarts;
    };
    // The two delays lie on either side of the moment the screen starts to accept taps: 6 frames
    // is too early, 18 is enough. The previous test already wants it ready after 15.
    for (const Case c : {Case{0.1f, false}, Case{0.3f, true}}) {
        SCOPED_TRACE(c.tapAfter);
        // A new Rig for each case. The old one is destroyed at the end of the loop body, so its
        // sink is removed before the next one is set.
        Rig rig;
        rig.PlayAndDie();
        rig.StepFor(c.tapAfter);
        rig.TapContinue();
        EXPECT_EQ(rig.reset->isStartImmediately(), c.restarts);
        EXPECT_EQ(rig.PopupHides(), c.restarts ? 1 : 0);
        EXPECT_EQ(rig.log.Count("game_restart"), c.restarts ? 1 : 0);
        // Half a second is longer than the slide into view, so a restart that was accepted is over
        // by now, and a refused tap has had time to show any late effect.
        rig.Step(30);
        EXPECT_EQ(rig.state->IsInGame(), c.restarts);
        EXPECT_EQ(rig.headMesh->enabled(), c.restarts);
    }
}

TEST(ResetPlayerTest, TheRestartTapStartsTheNextRunWithAFreshSnakeOfFour) {
    Rig rig;
    // Stored after the Rig has loaded its scene, so the restart line checked below has to reflect
    // the store as it is after loading.
    rig.store.SetInt("CurrentLevelIndex", 4);
    rig.PlayAndDie(9);
    ASSERT_EQ(rig.chain->chainBodyCount(), 8);
    rig.StepFor(0.3f);
    // Both flags are set to the opposite of what is expected after the restart, so the checks
    // further down prove that the restart sets them.
    rig.controller->isFirstTouch = false;
    rig.controller->isLeft = false;
    // Read before the tap, because both ends of the slide are measured from this height: it starts
    // at the holder and ends playerSpawnOffset above it.
    const float holderAtTap = rig.HolderY();
    const float rightLane = rig.controller->rightPosition;
    rig.TapContinue();

    EXPECT_EQ(rig.log.Count("type=main_func_env", "action=game_restart"), 1);
    EXPECT_EQ(rig.log.Count("action=game_restart", "ex1=5"), 1) << "the stored level index + 1";
    EXPECT_EQ(rig.scoreSystem->GetScore(), 0) << "the level score starts again";
    EXPECT_EQ(rig.PopupHides(), 1);
    EXPECT_FALSE(rig.controller->isTouchOn) << "no taps while the snake slides in";
    EXPECT_TRUE(rig.SnakeVisible());
    EXPECT_FALSE(rig.badge->enabled()) << "an empty badge would draw a plain square";
    EXPECT_FALSE(rig.collider->enabled()) << "the collider waits for the end of the move";
    EXPECT_EQ(rig.headScore->GetScore(), 4);
    // Four on the head means the head and three segments, down from the eight of the last run.
    EXPECT_EQ(rig.chain->chainBodyCount(), 3);
    EXPECT_NEAR(rig.Head().x, rightLane, EPS);
    EXPECT_NEAR(rig.Head().y, holderAtTap, EPS) << "the new snake starts at the holder";

    // A second tap while the snake slides in changes nothing.
    rig.TapContinue();
    EXPECT_EQ(rig.log.Count("game_restart"), 1);

    const int frames = rig.StepUntilInGame();
    // 0.3 s is 18 frames, with two to spare for starting and finishing. Two moves run one after
    // the other would need about 36, so this also shows that they run together.
    EXPECT_GE(frames, 18);
    EXPECT_LE(frames, 20) << "both moves last 0.3 s";
    // An ASSERT, since the lines below index both entries.
    ASSERT_EQ(rig.events.size(), 2u);
    EXPECT_EQ(rig.events[0].first, "idle");
    EXPECT_EQ(rig.events[1].first, "started");
    EXPECT_EQ(rig.events[0].second, rig.events[1].second) << "Idle and InGame in one frame";
    EXPECT_FALSE(rig.reset->isStartImmediately());
    EXPECT_EQ(rig.skinAnnouncements, 1);

    EXPECT_NEAR(rig.Head().x, rightLane, EPS);
    EXPECT_NEAR(rig.Head().y, holderAtTap + rig.reset->playerSpawnOffset, EPS);
    EXPECT_TRUE(rig.collider->enabled());
    EXPECT_TRUE(rig.controller->isTouchOn);
    EXPECT_TRUE(rig.controller->isFirstTouch) << "stays set after a restart";
    EXPECT_TRUE(rig.controller->isLeft) << "the first change goes to the other lane";
    EXPECT_FALSE(rig.controller->IsGameOverRequested);
    EXPECT_NEAR(rig.speed->GetSpeed(), INITIAL_SPEED, EPS) << "the restart's speed, not the camera's";
    EXPECT_EQ(rig.headScore->GetScore(), 4);
    EXPECT_EQ(rig.chain->chainBodyCount(), 3);
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const Vector3 p = rig.trail->GetPointAtDistanceFromHead(k);
        EXPECT_NEAR(p.x, rightLane, EPS) << "a straight trail behind the head";
        // The points lie 0.5, 1.0 and 1.5 below the head. The tolerance is wider than EPS, as the
        // exact spacing along the trail matters less here than its shape.
        EXPECT_NEAR(p.y, rig.Head().y - 0.5f * static_cast<float>(k), 0.02f);
    }

    // The run goes on by itself: the head climbs and the camera follows.
    const float y = rig.Head().y;
    rig.Step(30);
    EXPECT_TRUE(rig.state->IsInGame());
    // Half a second at a speed of 2.5 is a climb of about 1.25, so a bound of 1 leaves some room.
    EXPECT_GT(rig.Head().y, y + 1.0f);
}

TEST(ResetPlayerTest, ABadgeThatHadAPictureComesBackWithTheSnake) {
    Rig rig;
    // Any texture will do: what matters is that the badge has a sprite and was on before the
    // death, unlike the Rig's default badge.
    rig.badge->sprite = std::make_shared<Texture>(2, 2);
    rig.badge->SetEnabled(true);
    rig.PlayAndDie();
    EXPECT_FALSE(rig.badge->enabled());
    rig.StepFor(0.3f);
    rig.TapContinue();
    EXPECT_TRUE(rig.badge->enabled());
}

TEST(ResetPlayerTest, TheSecondChanceBringsAFallenHeadBackOnItsOwnSide) {
    struct Case {
        const char* name;
        float x;
        float belowHolder;  // negative: above
        float expectedX;
        bool moves;
    };
    // A negative belowHolder puts the head above the holder: -5 gives holderY + 5, which is still
    // moved, and -7 gives holderY + 7, which is left alone. A head at x = 0 belongs to neither
    // side and is expected at -2.
    const Case cases[] = {
        {"fallen, right lane", -2.0f, 20.0f, -2.0f, true},
        {"fallen, left lane", 2.0f, 20.0f, 2.0f, true},
        {"fallen on the line", 0.0f, 20.0f, -2.0f, true},
        {"just below the spawn point", 2.0f, -5.0f, 2.0f, true},
        {"already well in view", 2.0f, -7.0f, 2.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.controller->OnFirstTouch();
        rig.Step(40);
        // A lane change still under way could move the head after it is placed by hand below, so
        // the case needs it to be finished.
        ASSERT_FALSE(rig.controller->isTransitionStarted);
        const float holderY = rig.HolderY();
        rig.player->transform().SetPosition(Vector3(c.x, holderY - c.belowHolder, 0.0f));
        rig.controller->IsGameOverRequested = true;
        rig.reset->ResetPlayerPositionOnSecondChance();
        if (!c.moves) {
            EXPECT_FALSE(rig.controller->IsGameOverRequested) << "cleared at once";
            EXPECT_NEAR(rig.Head().y, holderY - c.belowHolder, EPS);
            continue;
        }
        EXPECT_TRUE(rig.controller->IsGameOverRequested) << "held until the head is back";
        int frames = 0;
        while (rig.controller->IsGameOverRequested && frames < 60) {
            rig.Step();
            ++frames;
        }
        EXPECT_LE(frames, 20);
        EXPECT_NEAR(rig.Head().x, c.expectedX, EPS);
        // The target is measured from the holder's height before the call, although frames have
        // passed since then.
        EXPECT_NEAR(rig.Head().y, holderY + rig.reset->playerSecondChanceOffset, EPS);
        EXPECT_TRUE(rig.state->IsInGame()) << "the revive does not touch the state";
    }
}

TEST(ResetProgressTest, WipesEveryStoredValueAndGoesBackToTheFirstLevel) {
    LogCapture quiet;
    MemorySettingsStore store;
    Scene scene;
    scene.SetSettingsStore(&store);
    // Stored before Load, so the manager starts at level index 7 and the wipe has something to
    // change in memory as well as in the store.
    store.SetInt(LevelManager::CurrentLevelIndexKey, 7);
    store.SetInt("BestCollectedHpInLevel", 31);
    store.SetInt("BestScore", 420);
    store.SetInt("GamesPlayedCount", 12);
    store.SetFloat("SomeFloat", 1.5f);
    store.SetString("fb_login_guide", "done");
    GameObject& lmObject = scene.CreateGameObject("LevelManager");
    auto& manager = lmObject.AddComponent<LevelManager>();
    auto& progress = scene.CreateGameObject("ResetProgress").AddComponent<ResetProgress>();
    progress.levelManager = &manager;
    scene.Load();
    scene.Step(STEP);
    ASSERT_EQ(manager.CurrentLevelIndex(), 7);

    progress.ResetGameProgress();
    EXPECT_EQ(manager.CurrentLevelIndex(), 0) << "shown as level 1";
    // The level key has to be gone too, not set to 0: putting the manager back to the first level
    // must not leave a fresh value in the store.
    for (const char* key : {LevelManager::CurrentLevelIndexKey, "BestCollectedHpInLevel", "BestScore",
                            "GamesPlayedCount", "SomeFloat", "fb_login_guide"}) {
        EXPECT_FALSE(store.HasKey(key)) << key;
    }

    // Without a level manager only the store is wiped.
    store.SetInt("BestScore", 5);
    progress.levelManager = nullptr;
    progress.ResetGameProgress();
    EXPECT_FALSE(store.HasKey("BestScore"));
}

}  // namespace
