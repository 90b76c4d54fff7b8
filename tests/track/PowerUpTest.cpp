// Power-ups: the generator's timer, placement and retiring, and the two boosters on a
// running head (armour and auto-breaker) with their pick-up, end rules and restores.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "flow/GameState.h"
#include "flow/LevelManager.h"
#include "platform/BoxCollider2D.h"
#include "platform/CircleCollider2D.h"
#include "platform/GameObject.h"
#include "platform/Random.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "player/CameraMovement.h"
#include "player/CameraSpeed.h"
#include "player/HermitianCurve.h"
#include "player/PlayerController.h"
#include "player/PlayerLiveCalculator.h"
#include "player/PlayerSpeed.h"
#include "player/ScoreComponent.h"
#include "support/AllocationCounter.h"
#include "support/HeadRig.h"
#include "support/SceneFixture.h"
#include "track/ArmorComponent.h"
#include "track/AutoBreakerComponent.h"
#include "track/BoosterCollector.h"
#include "track/PowerUp.h"
#include "track/PowerUpGenerator.h"
#include "track/StringWave.h"

namespace {

// Forty units to the side of the lanes, so a head that runs upward can't meet an object parked
// here, however far it climbs during a test.
const Vector3 FAR_AWAY{40.0f, 0.0f, 0.0f};
// Seeds the scene's random source in Build and the test's own copy in the placement test. Both
// must start from the same value for the predicted draws to match.
constexpr std::uint64_t SEED = 1234;

// ---------------------------------------------------------------------------------------
// Generator: a game manager with the game state and the generator, and a still camera
// holder with its main camera (made after the manager, so its camera is not yet enabled
// when the generator wakes).

class PowerUpGeneratorTest : public SceneFixture {
protected:
    // Needs a count of 0 to 2, since it indexes the two tags directly. Index 0 is the armour and
    // index 1 the auto-breaker, and the placement test relies on that order to turn a drawn index
    // into an expected tag.
    void Build(int templateCount) {
        // Seeding comes before anything is created or loaded, so that no draw can be taken from an
        // unseeded sequence.
        scene.random.Seed(SEED);
        GameObject& gm = scene.CreateGameObject("GameManager");
        gm.tag = "GameManager";
        state = &gm.AddComponent<GameState>();
        generator = &gm.AddComponent<PowerUpGenerator>();
        const char* tags[] = {"Armor", "AutoBreaker"};
        for (int i = 0; i < templateCount; ++i) {
            std::string tag = tags[i];
            // The tag is captured by value because the template is called long after this loop's
            // string has gone; a reference would dangle.
            generator->powerUpTemplates.push_back([tag](GameObject& root) {
                root.name = tag;
                root.tag = tag;
                root.AddComponent<CircleCollider2D>().radius = 0.4f;
            });
        }
        holder = &scene.CreateGameObject("CameraHolder");
        holder->transform().localPosition = {0, 0, -20};
        GameObject& cam = scene.CreateGameObject("Main Camera", &holder->transform());
        cam.tag = "MainCamera";
        cam.AddComponent<Camera>();
        // Loading waits until the templates and the camera holder are in place, and one frame is
        // then run so that each test starts from a scene that is already awake.
        scene.Load();
        Step();
    }
    void TearDown() override { scene.Unload(); }

    // What the level table writes, then its parse-finish call.
    void ApplyLevel(float period, float minDelta, float maxDelta) {
        // The three values have to be written before the parse-finish call, which draws the first
        // period from them. With 0.2, 0.05 and 0.3 that period is 0.2 plus a draw from 0.05 to
        // 0.3, so it lies between 0.25 and 0.5 s.
        generator->PeriodInSeconds(period);
        generator->MinDeltaPeriodInSeconds(minDelta);
        generator->MaxDeltaPeriodInSeconds(maxDelta);
        generator->OnParseFinish();
    }
    // Both lookups add to the same vector, armour first and auto-breakers after. Objects already
    // marked for removal can still be in the list, which is why Live filters it.
    std::vector<GameObject*> Placed() const {
        std::vector<GameObject*> out;
        scene.FindGameObjectsWithTag("Armor", out);
        scene.FindGameObjectsWithTag("AutoBreaker", out);
        return out;
    }
    int Live() {
        int n = 0;
        // Those on their way out (back to the pool, or destroyed by others) are not counted.
        for (GameObject* o : Placed()) n += o->isDestroyPending() || o->isReleasePending() ? 0 : 1;
        return n;
    }
    // A block at y reports itself; true when a power-up was placed for it.
    bool Block(float y) {
        // The comparison works because a placement shows up in the tag lookup at once, while a
        // power-up retired by the same call is merely pending and still counted. If retiring took
        // effect immediately, one in and one out would look like no placement.
        const std::size_t before = Placed().size();
        generator->OnBlockCreated(Vector3(0.0f, y, 0.0f));
        return Placed().size() > before;
    }
    // Picks the highest power-up, which is the newest as long as blocks are reported at rising
    // heights. On equal heights the later one in the lookup wins through the >= test; the retiring
    // test needs this, as its first three all sit at y 0. Returns null when nothing is placed.
    GameObject* Newest() const {
        GameObject* newest = nullptr;
        for (GameObject* o : Placed()) {
            if (!newest || o->transform().position().y >= newest->transform().position().y) newest = o;
        }
        return newest;
    }

    // These three are borrowed: the scene owns the objects, and the pointers are null until Build
    // has run and unusable after TearDown.
    GameState* state = nullptr;
    PowerUpGenerator* generator = nullptr;
    GameObject* holder = nullptr;
};

// A level whose three values are all zero means no power-ups, not a period of zero that would be
// due in every frame. A block is reported in each of the 300 frames to tell the two apart.
TEST_F(PowerUpGeneratorTest, LevelWithoutPowerUpsNeverPlacesOne) {
    Build(2);
    ApplyLevel(0.0f, 0.0f, 0.0f);
    state->currentState(GameState::State::InGame);
    for (int frame = 0; frame < 300; ++frame) {
        Step();
        EXPECT_FALSE(Block(static_cast<float>(frame))) << "frame " << frame;
    }
    EXPECT_TRUE(Placed().empty());
}

struct PlacementCase {
    const char* name;
    int templates;
};

// Parameterised cases get a fixture class of their own, so the plain tests on the base fixture run
// without a parameter.
class PowerUpPlacementTest : public PowerUpGeneratorTest, public ::testing::WithParamInterface<PlacementCase> {};

// Replays the generator's random draws beside it and compares each frame. The holder stays at
// height 0 while blocks start at 10 and rise by one per frame, so nothing falls behind and no
// retiring disturbs the counts.
TEST_P(PowerUpPlacementTest, PlacesLevelWithTheBlockOnTheDrawnSideWhenThePeriodRunsOut) {
    const int n = GetParam().templates;
    Build(n);
    // The same draws in the same order: the level's period, then per placement the next
    // period, the template and the side.
    Random expected(SEED);
    ApplyLevel(0.2f, 0.05f, 0.3f);
    // This draw pairs with the one made in the parse-finish call. Any extra or missing draw on
    // either side would shift all later periods, templates and sides.
    float period = 0.2f + expected.Range(0.05f, 0.3f);
    state->currentState(GameState::State::InGame);

    float elapsed = 0.0f;
    int placements = 0, left = 0;
    for (int frame = 0; frame < 600; ++frame) {
        Step();
        elapsed += STEP;
        const float y = 10.0f + static_cast<float>(frame);
        // The same rule as the generator's: due once the time reaches the period, and the time
        // restarts from zero at a placement without carrying the excess over.
        const bool due = elapsed >= period;
        ASSERT_EQ(Block(y), due) << "frame " << frame;
        // Half a unit up is still below the next frame's block, so this second report can't upset
        // the search for the highest power-up.
        EXPECT_FALSE(Block(y + 0.5f)) << "the timer starts again at the placement";
        if (!due) continue;
        elapsed = 0.0f;
        period = 0.2f + expected.Range(0.05f, 0.3f);
        // The integer range leaves out its upper end: with two templates it yields 0 or 1, with
        // one template just 0.
        const int index = expected.Range(0, n);
        // The side is drawn over the number of templates too, and an even result means left. With
        // two templates 0 goes left and 1 goes right; with one template the draw can be nothing
        // but 0, hence the separate expectation for that case at the end.
        const bool isLeft = expected.Range(0, n) % 2 == 0;
        GameObject* placed = Newest();
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(placed->tag, index == 0 ? "Armor" : "AutoBreaker");
        const Vector3 p = placed->transform().position();
        EXPECT_FLOAT_EQ(p.x, isLeft ? -2.0f : 2.0f);
        EXPECT_FLOAT_EQ(p.y, y) << "level with the block";
        EXPECT_FLOAT_EQ(p.z, 0.0f);
        ++placements;
        left += isLeft ? 1 : 0;
    }
    EXPECT_GT(placements, 10);
    if (n == 1) {
        EXPECT_EQ(left, placements) << "with one template every power-up goes left";
    } else {
        EXPECT_GT(left, 0);
        EXPECT_LT(left, placements);
    }
}

// The case name becomes the suffix of the test's name, so it has to be unique within the list and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Templates, PowerUpPlacementTest,
                         ::testing::Values(PlacementCase{"One", 1}, PlacementCase{"Two", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a fixed period of 1 s, each check falls on a known side of the limit. Had the second spent
// in game over counted, the block at 1 would already be due, at 1.75 s.
TEST_F(PowerUpGeneratorTest, TimerCountsOnlyInGameAndIdleClearsIt) {
    Build(1);
    ApplyLevel(1.0f, 0.0f, 0.0f);
    state->currentState(GameState::State::InGame);
    StepFor(0.75f);
    EXPECT_FALSE(Block(0));
    state->currentState(GameState::State::GameOver);
    StepFor(1.0f);
    EXPECT_FALSE(Block(1)) << "the timer stands still outside the game";
    state->currentState(GameState::State::InGame);
    StepFor(0.3f);
    EXPECT_TRUE(Block(2)) << "0.75 s and 0.3 s in game";

    StepFor(0.75f);
    state->currentState(GameState::State::Idle);
    // One frame has to pass in the idle state before play resumes. If the earlier 0.75 s survived
    // it, the next wait would bring the total to 1.5 s and the block at 4 would get a power-up.
    Step();
    EXPECT_FALSE(Block(3)) << "generation is off while idle";
    state->currentState(GameState::State::InGame);
    StepFor(0.75f);
    EXPECT_FALSE(Block(4)) << "idle cleared the 0.75 s counted before";
    StepFor(0.3f);
    EXPECT_TRUE(Block(5));
}

// Follows the generator's record of its placements from oldest to newest. The period is shorter
// than a frame, so each block reported after a step gets a power-up, and each of those placements
// is one chance to retire an old one.
TEST_F(PowerUpGeneratorTest, EachPlacementRetiresAtMostTheOldestLeftBehindAndSkipsDestroyedOnes) {
    Build(1);
    ApplyLevel(0.01f, 0.0f, 0.0f);  // due every frame
    state->currentState(GameState::State::InGame);
    std::vector<GameObject*> old;
    for (int i = 0; i < 3; ++i) {
        Step();
        ASSERT_TRUE(Block(0.0f));
        old.push_back(Newest());
    }
    Step();
    EXPECT_EQ(Live(), 3) << "none is behind the holder yet";

    holder->transform().SetPosition(Vector3(0.0f, 15.5f, -20.0f));  // 15.5 behind: past 15
    scene.Destroy(*old[0]);  // taken and removed by someone else
    // This step lets the destruction take effect and also makes the timer due again. The pointer
    // old[0] must not be used from here on.
    Step();
    ASSERT_TRUE(Block(16.0f));
    EXPECT_TRUE(old[1]->isReleasePending()) << "the destroyed entry is skipped, the next oldest goes";
    EXPECT_FALSE(old[2]->isReleasePending()) << "one per placement";
    Step();
    // Three old ones less the destroyed and the retired leave one, and the power-up at 16 makes
    // two.
    EXPECT_EQ(Live(), 2);
    ASSERT_TRUE(Block(17.0f));
    Step();
    EXPECT_EQ(Live(), 2) << "the last old one goes";
    ASSERT_TRUE(Block(18.0f));
    Step();
    EXPECT_EQ(Live(), 3) << "nothing left behind: nothing retired";

    // The limit is strict: 31 - 16 = 15 is not past 15. The ones at 16, 17 and 18 therefore stay,
    // and with the new one at 31 four are live.
    holder->transform().SetPosition(Vector3(0.0f, 31.0f, -20.0f));  // 16 is exactly 15 behind
    ASSERT_TRUE(Block(31.0f));
    Step();
    EXPECT_EQ(Live(), 4) << "exactly at the limit stays";
}

// The 100 s period lies far beyond the 120 frames, so this measures the waiting path alone.
TEST_F(PowerUpGeneratorTest, FramesWithoutPlacementAllocateNothing) {
    Build(2);
    ApplyLevel(100.0f, 0.0f, 0.0f);
    state->currentState(GameState::State::InGame);
    Step();
    // Counting begins after a first frame in game, which keeps one-off setup out of the figure.
    // The generator is then called directly, since the Block helper builds vectors and would add
    // allocations of its own.
    AllocationCounter counter;
    for (int frame = 0; frame < 120; ++frame) {
        Step();
        generator->OnBlockCreated(Vector3(0.0f, static_cast<float>(frame), 0.0f));
    }
    EXPECT_EQ(counter.count(), 0);
}

// ---------------------------------------------------------------------------------------
// Boosters: a running head with its controller, speed model, four straight curves, live
// count and collector; child 0 the chain head with its mesh, child 2 the badge. A camera
// holder named "CameraHolder", a "LevelManager" and a game manager with the wave whose
// onBlockDestroy charges the live count.

constexpr float COMBO_Y = 3.0f;
constexpr float NORMAL_Y = 5.3333333f;  // a normal change of 0.4 s against the combo's 0.3 s
// A colour that is neither white nor one of the test tints, so a restored head can't be confused
// with a reset or still tinted one.
const Color HEAD_COLOR{0.2f, 0.4f, 0.8f, 1.0f};
constexpr Color ARMOR_TINT{1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f};

class BoosterTest : public SceneFixture {
protected:
    // Builds the rig, starts the run and waits for a steady state. The checks rely on the head's
    // score being 4 at this point and on the block being worth 1, so a charged hit shows as 3.
    void SetUp() override {
        GameObject& gm = scene.CreateGameObject("GameManager");
        gm.tag = "GameManager";
        state = &gm.AddComponent<GameState>();
        wave = &gm.AddComponent<StringWave>();
        levels = &scene.CreateGameObject("LevelManager").AddComponent<LevelManager>();

        player = &scene.CreateGameObject("Player");
        player->tag = "Player";
        controller = &head_rig::AddController(*player, NORMAL_Y, COMBO_Y);
        speed = player->GetComponent<PlayerSpeed>();
        player->AddComponent<PlayerLiveCalculator>();
        headScore = &player->AddComponent<ScoreComponent>();
        collector = &player->AddComponent<BoosterCollector>();
        collector->armorHp = 5;
        collector->armorSprite = Texture::Solid(Color::White());
        collector->autoBreakerSprite = Texture::Solid(Color::Red());
        collector->autoBreakerDuration = 10.0f;
        collector->autoBreakerSpeedIncreaseOffset = 1.5f;
        player->AddComponent<CircleCollider2D>().radius = 0.5f;

        // The three children must be created in this order, because the head's parts are found by
        // child index: chain head 0, number 1, badge 2.
        GameObject& chainHead = scene.CreateGameObject("ChainHead", &player->transform());
        chainHead.tag = "PlayerChainHead";
        // The fixture keeps a share of the material so that tests can tint the head and read its
        // colour back without going through the renderer.
        headMaterial = std::make_shared<Material>(HEAD_COLOR);
        GameObject& headMesh = scene.CreateGameObject("HeadMesh", &chainHead.transform());
        headMesh.AddComponent<MeshRenderer>(PrimitiveType::Sphere, headMaterial);
        scene.CreateGameObject("Number", &player->transform());
        badge = &scene.CreateGameObject("Badge", &player->transform()).AddComponent<SpriteRenderer>();
        // Off from the start, so a badge seen enabled later was switched on by a booster.
        badge->SetEnabled(false);

        holder = &head_rig::AddCameraHolder(scene, *player);
        cameraSpeed = holder->GetComponent<CameraSpeed>();
        cameraSpeed->cameraMaxSpeed = 5.0f;

        block = &scene.CreateGameObject("Block");
        block->tag = "Block";
        block->transform().localPosition = FAR_AWAY;
        block->AddComponent<ScoreComponent>().SetScore(1);

        scene.Load();
        Step();
        controller->OnFirstTouch();  // starts the run and switches the head's collider on
        // Half a second outlasts both the 0.4 s normal change and the 0.3 s combo change. A switch
        // still under way would spoil the tap tests and could hold back an auto-breaker's end.
        StepFor(0.5f);               // the first lane change is over
        ASSERT_TRUE(state->IsInGame());
        ASSERT_FALSE(controller->isTransitionStarted);
        // The baseline is taken once everything else has subscribed. A running booster adds one to
        // it, and a finished one must bring the count back to exactly this number.
        gameOverListeners = state->OnGameOverEvent.ListenerCount();
    }
    void TearDown() override { scene.Unload(); }

    // A trigger zone with this tag, made away from the head.
    GameObject& Zone(const char* tag) {
        GameObject& o = scene.CreateGameObject(tag);
        o.tag = tag;
        o.transform().localPosition = FAR_AWAY;
        o.AddComponent<BoxCollider2D>().size = Vector2(1.0f, 1.0f);
        return o;
    }
    // Uses the head's position at the moment of the call. The head keeps moving, so a zone meant
    // to stay on it has to be put back before each step.
    void OntoHead(GameObject& o) { o.transform().SetPosition(player->transform().position()); }
    // The frame of the contact; the booster sets itself up at the start of the next one.
    void Touch(const char* tag) {
        GameObject& o = Zone(tag);
        OntoHead(o);
        Step();
        scene.Destroy(o);
    }
    // After the second step the booster is active, and its badge, speed and touch changes can be
    // checked.
    void Take(const char* tag) {
        Touch(tag);
        Step();
    }
    // Raises the event directly with the parked block, so a hit needs no collision and happens in
    // the middle of a frame, before the next step.
    void Hit() { wave->onBlockDestroy.Invoke(*block); }
    // Casting to the base class counts both kinds. A booster that has ended still counts until it
    // is removed at the end of the frame, so step before expecting 0.
    int Boosters() const {
        int n = 0;
        for (int i = 0; i < player->componentCount(); ++i) n += dynamic_cast<PowerUp*>(&player->GetComponentAt(i)) ? 1 : 0;
        return n;
    }
    // How far the holder climbs in one frame with the head 10 ahead of it: the
    // auto-breaker's chase closes a tenth of the gap, the normal catch-up is capped at
    // cameraMaxSpeed.
    float CameraChase() {
        // Moves the holder, so call it after any other check that depends on the camera's place. A
        // gap of 10 gives about 1 unit in one frame for the chase, while the catch-up covers at
        // most 5 times the frame length; the callers' limits of 0.9 and 0.2 separate the two.
        const float y = player->transform().position().y - 10.0f;
        holder->transform().SetPosition(Vector3(0.0f, y, -20.0f));
        Step();
        return holder->transform().position().y - y;
    }
    void ExpectBadgeCleared() {
        EXPECT_EQ(badge->sprite, nullptr);
        EXPECT_EQ(badge->color, Color::White());
        EXPECT_FALSE(badge->enabled()) << "no plain square left on the head";
    }
    void ExpectAutoBreakerUndone() {
        EXPECT_EQ(player->GetComponent<AutoBreakerComponent>(), nullptr);
        EXPECT_TRUE(controller->isTouchOn);
        // The tolerance leaves room for the little growth that can already have happened in the
        // frame of the ending. A leftover offset of 1.5 would be far outside it.
        EXPECT_NEAR(speed->GetDefaultSpeed(), speed->initialSpeed, 0.01f) << "offset gone, growth from the start";
    }

    // Borrowed from the scene and valid between SetUp and TearDown. The material is the exception,
    // being shared with the fixture.
    GameState* state = nullptr;
    StringWave* wave = nullptr;
    LevelManager* levels = nullptr;
    GameObject* player = nullptr;
    PlayerController* controller = nullptr;
    PlayerSpeed* speed = nullptr;
    ScoreComponent* headScore = nullptr;
    BoosterCollector* collector = nullptr;
    std::shared_ptr<Material> headMaterial;
    SpriteRenderer* badge = nullptr;
    GameObject* holder = nullptr;
    CameraSpeed* cameraSpeed = nullptr;
    GameObject* block = nullptr;
    std::size_t gameOverListeners = 0;
};

struct ArmorCase {
    const char* name;
    int armorHp;
};

class ArmorHitsTest : public BoosterTest, public ::testing::WithParamInterface<ArmorCase> {};

// Runs one hit per frame. With 5 points the armour must still be there before the fifth hit,
// absorb that one as well, and be gone after the step that follows.
TEST_P(ArmorHitsTest, AbsorbsExactlyItsPointsThenEndsAndRestores) {
    collector->armorHp = GetParam().armorHp;
    Take("Armor");
    ASSERT_NE(player->GetComponent<ArmorComponent>(), nullptr);
    EXPECT_EQ(badge->sprite, collector->armorSprite);
    EXPECT_EQ(badge->color, ARMOR_TINT);
    EXPECT_TRUE(badge->enabled());
    // Without a foreign tint the later colour check would pass even if the armour restored
    // nothing.
    headMaterial->color = Color::Green();  // whatever tints the head meanwhile

    for (int i = 0; i < GetParam().armorHp; ++i) {
        ASSERT_NE(player->GetComponent<ArmorComponent>(), nullptr) << "hit " << i;
        Hit();
        EXPECT_EQ(headScore->GetScore(), 4) << "hit " << i << " is free, the last one too";
        Step();
    }
    EXPECT_EQ(player->GetComponent<ArmorComponent>(), nullptr);
    ExpectBadgeCleared();
    EXPECT_EQ(headMaterial->color, HEAD_COLOR);
    EXPECT_EQ(state->OnGameOverEvent.ListenerCount(), gameOverListeners);
    // Nothing else in this rig listens for a level-up, so here the list must be empty, whereas the
    // game-over event is compared with its baseline.
    EXPECT_FALSE(levels->LevelUpEvent.HasListeners());
    Hit();
    EXPECT_EQ(headScore->GetScore(), 3) << "the next hit is charged";
}

INSTANTIATE_TEST_SUITE_P(Points, ArmorHitsTest, ::testing::Values(ArmorCase{"One", 1}, ArmorCase{"Five", 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// The armour is attached in the contact frame but sets itself up one frame later. A hit in between
// must be absorbed and paid for: one early hit and two later ones use up the 3 points.
TEST_F(BoosterTest, HitInThePickUpFrameUsesAPointOfTheNewArmor) {
    collector->armorHp = 3;
    Touch("Armor");
    Hit();  // before the armour's first active frame
    Step();
    ASSERT_NE(player->GetComponent<ArmorComponent>(), nullptr) << "not lost to the early hit";
    Hit();
    Hit();
    Step();
    EXPECT_EQ(player->GetComponent<ArmorComponent>(), nullptr) << "three hits in all";
    EXPECT_EQ(headScore->GetScore(), 4);
    ExpectBadgeCleared();
}

// Two of the first armour's 3 points are spent before the second pick-up. If the remaining 1 were
// kept, two of the next three hits would be charged and the score would drop to 2; if it were
// added, the armour would outlive them.
TEST_F(BoosterTest, SecondArmorReplacesTheFirstWithFullPoints) {
    collector->armorHp = 3;
    Take("Armor");
    Hit();
    Hit();
    Step();
    Take("Armor");
    EXPECT_EQ(Boosters(), 1);
    EXPECT_EQ(badge->sprite, collector->armorSprite) << "the old one's end does not clear the new badge";
    EXPECT_TRUE(badge->enabled());
    for (int i = 0; i < 3; ++i) {
        Hit();
        Step();
    }
    EXPECT_EQ(headScore->GetScore(), 4);
    EXPECT_EQ(Boosters(), 0);
    EXPECT_EQ(state->OnGameOverEvent.ListenerCount(), gameOverListeners) << "neither armour is left listening";
}

TEST_F(BoosterTest, AutoBreakerSpeedsUpStopsGrowthTakesTouchAndMakesHitsFree) {
    const float cruising = speed->GetDefaultSpeed();
    Take("AutoBreaker");
    EXPECT_FALSE(controller->isTouchOn);
    // The base is the initial speed, not the speed reached so far, so growth made before the
    // pick-up is dropped rather than carried into the boost.
    EXPECT_NEAR(speed->GetDefaultSpeed(), speed->initialSpeed + 1.5f, 1e-4f) << "raised by the offset from the start";
    EXPECT_EQ(badge->sprite, collector->autoBreakerSprite);
    EXPECT_EQ(badge->color, Color::Red());
    EXPECT_GT(cruising, 0.0f);
    // One second is well inside the 10 s duration, so a constant speed here can't be explained by
    // the booster having ended.
    StepFor(1.0f);
    EXPECT_NEAR(speed->GetDefaultSpeed(), speed->initialSpeed + 1.5f, 1e-4f) << "no growth";
    Hit();
    EXPECT_EQ(headScore->GetScore(), 4);
    EXPECT_GT(CameraChase(), 0.9f) << "the camera chases the head";
}

TEST_F(BoosterTest, ArmorTakenDuringAnAutoBreakerEndsItAtOnceAndStarts) {
    Take("AutoBreaker");
    headMaterial->color = Color::Green();
    ASSERT_FALSE(controller->isTouchOn);

    // Stops at the contact frame on purpose: the old booster has to be undone before the new one
    // sets up, or its late restore could wipe the armour's badge.
    Touch("Armor");
    ExpectAutoBreakerUndone();  // at once, in the frame of the contact
    EXPECT_EQ(headMaterial->color, HEAD_COLOR);
    Step();
    EXPECT_EQ(player->GetComponent<AutoBreakerComponent>(), nullptr);
    ASSERT_NE(player->GetComponent<ArmorComponent>(), nullptr);
    EXPECT_EQ(Boosters(), 1);
    EXPECT_EQ(badge->sprite, collector->armorSprite);
    EXPECT_EQ(badge->color, ARMOR_TINT);
    EXPECT_LT(CameraChase(), 0.2f) << "the camera is back on its own catch-up";
    EXPECT_TRUE(controller->isTouchOn) << "the armour leaves taps alone";
}

struct TapCase {
    const char* name;
    bool withAutoBreaker;
};

class PlayerTapTest : public BoosterTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(PlayerTapTest, TapZoneSwitchesLanesOnlyUnderTheAutoBreaker) {
    if (GetParam().withAutoBreaker) Take("AutoBreaker");
    // The two lanes mirror each other around x = 0, so a completed switch shows as the same
    // distance with the opposite sign.
    const float x = player->transform().position().x;
    Touch("PlayerTap");
    EXPECT_EQ(controller->isTransitionStarted, GetParam().withAutoBreaker);
    StepFor(0.5f);
    EXPECT_NEAR(player->transform().position().x, GetParam().withAutoBreaker ? -x : x, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Boosters, PlayerTapTest,
                         ::testing::Values(TapCase{"AutoBreaker", true}, TapCase{"None", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Taking touch away and then ending in mid-switch would leave the head between lanes, so expiry
// waits for the switch. With 0.1 s of life the time is up early in the change.
TEST_F(BoosterTest, AutoBreakerRunningOutDuringALaneSwitchEndsRightAfterIt) {
    collector->autoBreakerDuration = 0.1f;
    Take("AutoBreaker");
    Touch("PlayerTap");
    ASSERT_TRUE(controller->isTransitionStarted);
    int frames = 0;
    // The frame cap keeps a switch that fails to end from hanging the test. No step follows the
    // loop, so the closing check sees the very frame in which the switch finished.
    while (controller->isTransitionStarted && frames < 60) {
        ASSERT_NE(player->GetComponent<AutoBreakerComponent>(), nullptr) << "still attached mid-switch, frame " << frames;
        ASSERT_FALSE(controller->isTouchOn);
        Step();
        ++frames;
    }
    EXPECT_GT(frames * STEP, 0.2f) << "its time ran out well before the switch ended";
    ExpectAutoBreakerUndone();  // in the frame the switch ended
}

// The zone is put back on the head in every frame because the head keeps climbing. Once it is
// moved away, a single step must be enough to end the overdue booster.
TEST_F(BoosterTest, NearZoneKeepsAnExpiredAutoBreakerUntilTheHeadLeavesIt) {
    collector->autoBreakerDuration = 0.1f;
    Take("AutoBreaker");
    GameObject& near = Zone("PlayerNear");
    for (int frame = 0; frame < 30; ++frame) {
        OntoHead(near);
        Step();
    }
    ASSERT_NE(player->GetComponent<AutoBreakerComponent>(), nullptr) << "0.5 s past its time, inside the zone";
    near.transform().SetPosition(FAR_AWAY);
    Step();
    ExpectAutoBreakerUndone();
}

// Both means a level-up followed by a game over with no frame between, so the second signal
// arrives when the booster has already ended but may not have been removed yet.
enum class Ending { LevelUp, GameOver, Both };

struct EndingCase {
    const char* name;
    const char* booster;
    Ending ending;
};

class BoosterEndingTest : public BoosterTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(BoosterEndingTest, LevelUpAndGameOverEndAnyBoosterAndRestoreTheHead) {
    const EndingCase& c = GetParam();
    Take(c.booster);
    ASSERT_EQ(Boosters(), 1);
    headMaterial->color = Color::Green();
    // Each condition rules out the opposite single ending, which lets Both pass through the two
    // lines in turn.
    if (c.ending != Ending::GameOver) levels->LevelUpEvent.Invoke(2);
    if (c.ending != Ending::LevelUp) state->currentState(GameState::State::GameOver);
    // The head must be restored by the event itself, before any step; the removal of the component
    // and its listeners is checked after one.
    EXPECT_TRUE(controller->isTouchOn);
    EXPECT_EQ(headMaterial->color, HEAD_COLOR);
    ExpectBadgeCleared();
    Step();
    EXPECT_EQ(Boosters(), 0);
    EXPECT_FALSE(levels->LevelUpEvent.HasListeners());
    EXPECT_EQ(state->OnGameOverEvent.ListenerCount(), gameOverListeners);
    // Compared as a string because comparing two char pointers would compare addresses. It comes
    // after the step since it also expects the component to be gone.
    if (std::string(c.booster) == "AutoBreaker") ExpectAutoBreakerUndone();
}

INSTANTIATE_TEST_SUITE_P(
    Endings, BoosterEndingTest,
    ::testing::Values(EndingCase{"ArmorLevelUp", "Armor", Ending::LevelUp},
                      EndingCase{"ArmorGameOver", "Armor", Ending::GameOver},
                      EndingCase{"ArmorBoth", "Armor", Ending::Both},
                      EndingCase{"AutoBreakerLevelUp", "AutoBreaker", Ending::LevelUp},
                      EndingCase{"AutoBreakerGameOver", "AutoBreaker", Ending::GameOver},
                      EndingCase{"AutoBreakerBoth", "AutoBreaker", Ending::Both}),
    [](const auto& info) { return std::string(info.param.name); });

// One booster is running and two more arrive in the same frame. The first armour is replaced
// before it was ever set up, and it must not leave a listener behind: the count is the baseline
// plus one, not plus two.
TEST_F(BoosterTest, TwoPickUpsInOneFrameLeaveOnlyTheLast) {
    Take("AutoBreaker");
    GameObject& armor = Zone("Armor");
    GameObject& second = Zone("Armor");
    OntoHead(armor);
    OntoHead(second);
    Step();
    Step();
    EXPECT_EQ(Boosters(), 1);
    ASSERT_NE(player->GetComponent<ArmorComponent>(), nullptr);
    EXPECT_EQ(badge->sprite, collector->armorSprite);
    EXPECT_TRUE(controller->isTouchOn);
    EXPECT_EQ(state->OnGameOverEvent.ListenerCount(), gameOverListeners + 1) << "one booster listening";
}

// Boosters come and go all through play: once a kind has been taken and ended, taking
// it again, playing with it and ending it make nothing on the heap.
TEST_F(BoosterTest, BoostersTakenAgainAllocateNothing) {
    // The first round of each kind may allocate while its storage is built up, so its count is
    // read but not checked; the second round has to reach 0.
    for (const char* tag : {"Armor", "AutoBreaker"}) {
        for (int round = 0; round < 2; ++round) {
            GameObject& zone = Zone(tag);  // the test's own object, made off the count
            AllocationCounter counter;
            OntoHead(zone);
            Step();  // the pick-up
            Step();  // the booster sets itself up
            ASSERT_EQ(Boosters(), 1) << tag;
            // Asking for the base type finds whichever booster is attached, so the same steps
            // serve both kinds.
            player->GetComponent<PowerUp>()->Finish();
            Step();  // removed at the end of the frame
            // Read before the zone is destroyed and the last step is run, so the test's own
            // clean-up stays out of the figure.
            const long n = counter.count();
            scene.Destroy(zone);
            Step();
            EXPECT_EQ(Boosters(), 0) << tag;
            if (round > 0) EXPECT_EQ(n, 0) << tag << " taken again";
        }
    }
}

// The further step after the contact gives a booster attached by mistake time to set up and show
// its badge.
TEST_F(BoosterTest, OtherContactsAttachNothing) {
    Touch("Obstacle");
    Step();
    EXPECT_EQ(Boosters(), 0);
    EXPECT_FALSE(badge->enabled());
}

}  // namespace
