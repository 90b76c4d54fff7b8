// Collectibles: the generator's timer, sides, values, pool and skin; the pulse of the
// base, the burst ball, and the "+N" fliers of the three kinds of reward.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "flow/GameState.h"
#include "flow/LevelProgress.h"
#include "platform/CircleCollider2D.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TextMesh.h"
#include "player/PlayerLiveCalculator.h"
#include "player/ScoreComponent.h"
#include "progression/AbstractChallengeProgress.h"
#include "support/AllocationCounter.h"
#include "support/SceneFixture.h"
#include "support/TakenRecorder.h"
#include "track/CollectibleBaseAnimator.h"
#include "track/CollectibleBusrt.h"
#include "track/CollectibleGenerator.h"
#include "track/Destroyer.h"
#include "track/ObjectFlier.h"
#include "track/PerfectWave.h"
#include "track/RewardFlierGenerator.h"
#include "track/StringWave.h"
#include "ui/TextGroupUpdater.h"

namespace {

// Default tolerance for positions and scales. Comparisons made in the middle of a tween pass a
// wider one.
constexpr float EPS = 1e-4f;
const Vector3 BASE_SCALE{1.0f, 0.2f, 1.0f};
// The peak is a scale in its own right, not a factor: it is 1.5 times BASE_SCALE on each axis, so
// 0.2 becomes 0.3 in y.
const Vector3 PULSE_PEAK{1.5f, 0.3f, 1.5f};
// Seconds from one end of the pulse to the other; a full cycle out and back takes 1 s.
constexpr float PULSE_HALF = 0.5f;

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = EPS) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectColor(const Color& actual, const Color& expected) {
    EXPECT_NEAR(actual.r, expected.r, 1e-6f);
    EXPECT_NEAR(actual.g, expected.g, 1e-6f);
    EXPECT_NEAR(actual.b, expected.b, 1e-6f);
    EXPECT_NEAR(actual.a, expected.a, 1e-6f);
}

// The rigs leave out partners the components log about; keep the output readable.
struct QuietLog {
    // The sink belongs to the whole process, so the destructor hands it back. With two of these
    // alive at once, the first to go would end the silence for both.
    QuietLog() { Log::SetSink([](const std::string&) {}); }
    ~QuietLog() { Log::SetSink(nullptr); }
};

// With these defaults the mean value is 6 x 100 / 20 = 30, which is also the cap of 0.3 x 100.
// Noise is off, so numbers fall in 24 to 36. Tests override only what they examine.
struct Tuning {
    float period = 4.0f, minDelta = 1.0f, maxDelta = 1.0f;  // P + dmin + dmax = 6
    int target = 100;
    float levelDuration = 20.0f;
    float increment = 0.0f;
    float noiseProbability = 0.0f, noiseRange = 0.0f, noiseLowerBound = 0.0f;
};

// A game manager with the game state and the generator, a head in the right lane with
// its live count, a still camera holder with the main camera, a level bar, and a
// collectible template as the scene builds it: root tagged "Collectible" with a trigger,
// number and Destroyer; children model, pulsing base and number text.
class CollectibleGeneratorTest : public SceneFixture {
public:  // the case tables drive the fixture
    // Builds the rig but does not load it. A test can still change the pool size, the head's lane
    // or startInactive before it calls Load, where the template runs.
    void SetUp() override {
        modelMaterial = std::make_shared<Material>(Color{0.5f, 0.5f, 0.5f, 1.0f});
        baseMaterial = std::make_shared<Material>(Color::White());

        gm = &scene.CreateGameObject("GameManager");
        gm->tag = "GameManager";
        state = &gm->AddComponent<GameState>();
        gen = &gm->AddComponent<CollectibleGenerator>();
        gen->maxCollectibleCount = 4;
        // The template captures this fixture and runs once for each pool entry, so it reads
        // startInactive and fills made during Load.
        gen->collectibleTemplate = Collectible();

        GameObject& bar = scene.CreateGameObject("LevelProgress");
        bar.tag = "LevelProgress";
        progress = &bar.AddComponent<LevelProgress>();
        gen->_levelProgress = progress;

        player = &scene.CreateGameObject("Player");
        player->tag = "Player";
        // Negative x is the right lane, so by default the raw pick is the left one, at x = 2.
        player->transform().localPosition = Vector3(-2.0f, 0.0f, 0.0f);
        player->AddComponent<ScoreComponent>();
        live = &player->AddComponent<PlayerLiveCalculator>();
        gen->player = player;

        // Tests move this holder rather than the camera to place the view along the track; its y
        // decides which entries count as left behind.
        holder = &scene.CreateGameObject("CameraHolder");
        holder->transform().localPosition = Vector3(0.0f, 0.0f, -20.0f);
        GameObject& cam = scene.CreateGameObject("Main Camera", &holder->transform());
        cam.tag = "MainCamera";
        cam.AddComponent<Camera>();
    }
    // Unloads while the fixture's members still exist: the scene's objects use the materials and
    // write to made, and the quiet sink is still in place.
    void TearDown() override { scene.Unload(); }

    // The order in which the children are made is relied on: Child(c, 0) is the model, 1 the base
    // and 2 the number text. A new child has to go after these, or the indices in the tests must
    // change with it.
    Template Collectible() {
        return [this](GameObject& root) {
            Scene& s = root.scene();
            root.name = "Collectible";
            root.tag = "Collectible";
            root.AddComponent<CircleCollider2D>().radius = 0.5f;
            root.AddComponent<ScoreComponent>();
            root.AddComponent<Destroyer>().tags = {"Player"};
            // All entries share the one modelMaterial, and their bases the one baseMaterial, so
            // tests can tell by comparing pointers whether a skin replaced a material or only
            // coloured it.
            s.CreateGameObject("Model", &root.transform()).AddComponent<MeshRenderer>(PrimitiveType::Sphere, modelMaterial);
            GameObject& base = s.CreateGameObject("Base", &root.transform());
            base.transform().localScale = BASE_SCALE;
            base.AddComponent<MeshRenderer>(PrimitiveType::Cylinder, baseMaterial);
            auto& pulse = base.AddComponent<CollectibleBaseAnimator>();
            pulse.scale = PULSE_PEAK;
            pulse.duration = PULSE_HALF;
            s.CreateGameObject("Number", &root.transform()).AddComponent<TextMesh>();
            // Switching off inside the template, before the entry has been awake, is what the test
            // with startInactive depends on.
            if (startInactive) root.SetActive(false);
            // Pool entries are recorded in the order they are made; Block uses this order to
            // foretell which entry comes next.
            made.push_back(&root);
        };
    }

    // The scene is loaded first so that the pool exists, then the tuning arrives as if it had been
    // parsed, and one frame runs. Nothing is placed yet and the game is still idle.
    void Load(const Tuning& t = {}) {
        scene.Load();
        Tune(t);
        Step();
    }
    void Tune(const Tuning& t) {
        gen->PeriodInSeconds(t.period);
        gen->MinDeltaPeriodInSeconds(t.minDelta);
        gen->MaxDeltaPeriodInSeconds(t.maxDelta);
        gen->TargetHpForLevelUp(t.target);
        gen->LevelMinDurationInSeconds(t.levelDuration);
        gen->HpProgressionDifference(t.increment);
        gen->NoiseProbability(t.noiseProbability);
        gen->NoiseRangePercent(t.noiseRange);
        gen->NoiseLowerBoundProbability(t.noiseLowerBound);
        // Comes after all the setters, so that the generator sees the complete set of values when
        // it is told that parsing is over.
        gen->OnParseFinish();
    }
    void StartGame() { state->currentState(GameState::State::InGame); }

    // A block at y; the entry placed there, or null.
    GameObject* Block(float y) {
        // The block always sits at x = 0; the generator itself chooses the lane of the
        // collectible.
        gen->OnBlockCreated(Vector3(0.0f, y, 0.0f));
        if (!gen->IsCollectibleGeneratedOnCurrentBlock()) return nullptr;
        // Entries are expected in turn, from made[0] round to the start again: with a pool of 4
        // and five placements behind it, the next is made[5 % 4], which is made[1]. The count
        // moves only here, so a placement made by calling the generator directly would put this
        // out of step.
        GameObject* placed = made[static_cast<std::size_t>(placedCount % gen->maxCollectibleCount)];
        ++placedCount;
        return placed;
    }
    // Places at once through help mode, which leaves the value alone.
    GameObject* Help(float y) {
        // The request is used up by the next block, so Help has to ask again for each placement.
        // It also works while the game is idle.
        gen->OnPlayerNearToLoseLiveCount();
        return Block(y);
    }
    static int Number(const GameObject& c) { return c.GetComponent<ScoreComponent>()->GetScore(); }
    // Gives the child by its place in the template: 0 model, 1 base, 2 number text.
    static Transform& Child(GameObject& c, int i) { return *c.transform().GetChild(i); }

    // Silences the log for the life of the fixture, which includes SetUp and TearDown.
    QuietLog quiet;
    std::shared_ptr<Material> modelMaterial, baseMaterial;
    GameObject* gm = nullptr;
    GameState* state = nullptr;
    CollectibleGenerator* gen = nullptr;
    LevelProgress* progress = nullptr;
    GameObject* player = nullptr;
    PlayerLiveCalculator* live = nullptr;
    GameObject* holder = nullptr;
    std::vector<GameObject*> made;
    // Has to be set before Load, because the template reads it while the pool is being made.
    bool startInactive = false;
    // Successful placements through Block and Help; refused blocks do not count.
    int placedCount = 0;
};

TEST_F(CollectibleGeneratorTest, PoolIsMadeOnceSwitchedOffNamedAndPulsesOnlyWhilePlaced) {
    Load();
    ASSERT_EQ(made.size(), 4u);
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i]->name, "collectible_" + std::to_string(i));
        EXPECT_FALSE(made[i]->activeSelf());
        EXPECT_FALSE(Child(*made[i], 1).gameObject().GetComponent<CollectibleBaseAnimator>()->IsAnimating())
            << "a switched-off entry holds no tweens";
    }
    // Taken once the pool is complete, so any object created by a later placement would show as a
    // difference.
    const int objects = scene.objectCount();

    GameObject* c = Help(10.0f);
    ASSERT_EQ(c, made[0]);
    EXPECT_TRUE(c->activeSelf());
    Transform& base = Child(*c, 1);
    auto* pulse = base.gameObject().GetComponent<CollectibleBaseAnimator>();
    EXPECT_TRUE(pulse->IsAnimating());
    // The resting scale must be the template's own, not a scale caught in the middle of a pulse;
    // otherwise the base would drift each time the entry is switched on.
    ExpectNear(pulse->defaultScale, BASE_SCALE);
    // Samples are taken at 0.5, 1.0 and 1.5 s, the turning points of the pulse: peak, rest, peak.
    // The wider tolerance allows for a sample that misses the turn by a frame.
    StepFor(PULSE_HALF);
    ExpectNear(base.localScale, PULSE_PEAK, 0.02f);
    StepFor(PULSE_HALF);
    ExpectNear(base.localScale, BASE_SCALE, 0.02f);
    StepFor(PULSE_HALF);
    ExpectNear(base.localScale, PULSE_PEAK, 0.02f);  // and again, for ever
    EXPECT_EQ(scene.objectCount(), objects) << "placing takes from the pool";
}

// An entry whose template leaves it switched off never wakes before it is first placed;
// its pulse must start then all the same.
TEST_F(CollectibleGeneratorTest, PulseStartsOnAnEntryThatHadNotWokenWhenItWasAsked) {
    startInactive = true;
    Load();
    GameObject* c = Help(10.0f);
    ASSERT_NE(c, nullptr);
    Transform& base = Child(*c, 1);
    EXPECT_TRUE(base.gameObject().GetComponent<CollectibleBaseAnimator>()->IsAnimating());
    StepFor(PULSE_HALF);
    ExpectNear(base.localScale, PULSE_PEAK, 0.02f);
}

// One tuning and the inclusive band in which its numbers must fall.
struct ValueCase {
    const char* name;
    Tuning tuning;
    int placements;  // in game, one level
    int lo, hi;      // every number within
};

class CollectibleValueTest : public CollectibleGeneratorTest, public ::testing::WithParamInterface<ValueCase> {};

// Worked bands: target 100 gives m = 30 and 24 to 36. Target 50 gives 6 x 50 / 20 = 15, equal to
// its cap, so even an increment of 100 leaves 12 to 18. Noise of 50 percent reaches 6 past an end
// of the span of 12, giving 18 to 24 or 36 to 42. Target 4 gives m = 1.2, and noise below would
// lead to values under 1, where the number is held at 1.
TEST_P(CollectibleValueTest, NumbersStayInTheirBand) {
    const ValueCase& v = GetParam();
    Load(v.tuning);
    // Placements raise the progression only in game, so the case with a large increment would not
    // test the cap from idle.
    StartGame();
    // Starting values outside any band, so the first number replaces both.
    int seenLo = 1 << 30, seenHi = -1;
    for (int i = 0; i < v.placements; ++i) {
        GameObject* c = Help(static_cast<float>(i));
        ASSERT_NE(c, nullptr);
        const int n = Number(*c);
        EXPECT_GE(n, v.lo) << "collectible " << i;
        EXPECT_LE(n, v.hi) << "collectible " << i;
        seenLo = std::min(seenLo, n);
        seenHi = std::max(seenHi, n);
    }
    // Draws are random, so a spread is asked for only with enough of them and a band wider than
    // one number. The case that is pinned to 1 is left out on both counts.
    if (v.placements > 20 && v.lo < v.hi) {
        EXPECT_LT(seenLo, seenHi) << "spread, not one value";
    }
}

// Leaves the timing at the defaults, so m stays 6 x target / 20 before the increment.
// Probabilities and the range are in percent: 100 means on every draw. A lower bound of 100 sends
// the noise below the band, 0 sends it above.
Tuning Make(int target, float increment, float noiseProbability = 0.0f, float noiseRange = 0.0f, float noiseLowerBound = 0.0f) {
    Tuning t;
    t.target = target;
    t.increment = increment;
    t.noiseProbability = noiseProbability;
    t.noiseRange = noiseRange;
    t.noiseLowerBound = noiseLowerBound;
    return t;
}

// m = min(6 x T / 20 + increment x (k - 1), 0.3 T); the plain value is drawn in
// [0.8 m, 1.2 m]; noise moves it past one end by up to range percent of that span.
INSTANTIATE_TEST_SUITE_P(
    Level, CollectibleValueTest,
    ::testing::Values(ValueCase{"FirstOfLevel", Make(100, 0.0f), 30, 24, 36},
                      ValueCase{"CappedAtThreeTenthsOfTheTarget", Make(50, 100.0f), 30, 12, 18},
                      ValueCase{"NoiseBelow", Make(100, 0.0f, 100.0f, 50.0f, 100.0f), 30, 18, 24},
                      ValueCase{"NoiseAbove", Make(100, 0.0f, 100.0f, 50.0f, 0.0f), 30, 36, 42},
                      ValueCase{"NoiseBelowNeverUnderOne", Make(4, 0.0f, 100.0f, 100.0f, 100.0f), 10, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// T = 100 over 60 s: m = 10 + 4 (k - 1) until the cap of 30, k counting in-game
// placements since the last reset.
struct ProgressionCase {
    const char* name;
    // Brings the progression back to its start and must leave the game in InGame, since the next
    // placement is measured there.
    std::function<void(CollectibleGeneratorTest&)> reset;
};

class CollectibleProgressionTest : public CollectibleGeneratorTest,
                                   public ::testing::WithParamInterface<ProgressionCase> {};

// The first number lies in 8 to 12 and the sixth in 24 to 36. The bands do not overlap, so a
// progression that failed to restart cannot pass by a lucky draw.
TEST_P(CollectibleProgressionTest, GrowsInGameAndRestartsAtOne) {
    Tuning t = Make(100, 4.0f);
    // Three times the default level length: 6 x 100 / 60 = 10, which leaves room to grow before
    // the cap of 30.
    t.levelDuration = 60.0f;
    Load(t);
    StartGame();
    GameObject* first = Help(0.0f);
    EXPECT_GE(Number(*first), 8);
    EXPECT_LE(Number(*first), 12);
    // These are k = 2 to 5, with means of 14, 18, 22 and 26; only their count matters.
    for (int i = 1; i < 5; ++i) Help(static_cast<float>(i));
    GameObject* sixth = Help(5.0f);  // k = 6: m = 30
    EXPECT_GE(Number(*sixth), 24);
    EXPECT_LE(Number(*sixth), 36);

    // The fixture is handed over whole, so a case can drive the state, the level bar and further
    // placements.
    GetParam().reset(*this);
    GameObject* again = Help(6.0f);
    EXPECT_GE(Number(*again), 8);
    EXPECT_LE(Number(*again), 12);
}

INSTANTIATE_TEST_SUITE_P(
    Reset, CollectibleProgressionTest,
    ::testing::Values(ProgressionCase{"GameOver",
                                      [](CollectibleGeneratorTest& f) {
                                          // The game has to run again before the next placement,
                                          // or that one would not be an in-game value.
                                          f.state->currentState(GameState::State::GameOver);
                                          f.StartGame();
                                      }},
                      ProgressionCase{"NextLevel", [](CollectibleGeneratorTest& f) { f.progress->onNextLevel.Invoke(); }},
                      // Outside a game the placements do not count.
                      ProgressionCase{"OnlyInGameCounts",
                                      [](CollectibleGeneratorTest& f) {
                                          // Restarts the count first, so that whatever the idle
                                          // placements added would be the only thing to show.
                                          f.progress->onNextLevel.Invoke();
                                          f.state->currentState(GameState::State::Idle);
                                          // If these five counted, the next placement would be the
                                          // sixth, with a mean of 30 instead of 10.
                                          for (int i = 0; i < 5; ++i) f.Help(10.0f + static_cast<float>(i));
                                          f.StartGame();
                                      }}),
    [](const auto& info) { return std::string(info.param.name); });

// Values fed in order to one generator, and the whole number expected for each.
struct CarryCase {
    const char* name;
    std::vector<float> values;
    std::vector<int> numbers;
};

class CollectibleCarryTest : public CollectibleGeneratorTest, public ::testing::WithParamInterface<CarryCase> {};

// With 2.4 three times the carried error is 0.4, 0.8, then 1.2; the third passes 1 and pays out,
// giving 3 and leaving 0.2. With quarters it is exactly 1.0 at the fourth value, so the extra one
// waits for the fifth. Halves give 0 twice, so the lower limit of 1 is not kept by this method.
TEST_P(CollectibleCarryTest, FractionsCarryFromOneNumberToTheNext) {
    // Load places nothing, so no fraction has been carried before the first value.
    Load();
    std::vector<int> numbers;
    for (float v : GetParam().values) numbers.push_back(gen->CorrectPlayerLiveCount(v));
    EXPECT_EQ(numbers, GetParam().numbers);
}

// The carried error pays out once it is above 1, not at 1.
INSTANTIATE_TEST_SUITE_P(Values, CollectibleCarryTest,
                         ::testing::Values(CarryCase{"TwoPointFour", {2.4f, 2.4f, 2.4f}, {2, 2, 3}},
                                           CarryCase{"Quarters", {2.25f, 2.25f, 2.25f, 2.25f, 2.25f}, {2, 2, 2, 2, 3}},
                                           CarryCase{"Halves", {0.5f, 0.5f, 0.5f, 7.0f}, {0, 0, 1, 7}},
                                           CarryCase{"Whole", {3.0f, 5.0f}, {3, 5}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A head position and a swap chance in percent, with the lanes that must follow.
struct SideCase {
    const char* name;
    float headX;
    float sideDifficulty;
    bool help;
    std::vector<float> xs;  // of the placements, in order
};

class CollectibleSideTest : public CollectibleGeneratorTest, public ::testing::WithParamInterface<SideCase> {};

// The start counts as one pick of the right side. Raw left picks therefore run 2, 2, then -2 as
// the third is turned over. Raw right picks find a run already begun: -2, then 2 at once, then -2,
// -2, 2. A swap on every pick turns the first pattern into the second.
TEST_P(CollectibleSideTest, AwayFromTheHeadWithRunsLimitedToTwo) {
    const SideCase& c = GetParam();
    Tuning t;
    // No period and no spread: a collectible is due at each block, so the list of lanes has no
    // gaps.
    t.period = 0.0f;
    t.minDelta = t.maxDelta = 0.0f;
    gen->_sideDifficulty = c.sideDifficulty;
    player->transform().localPosition.x = c.headX;
    Load(t);
    StartGame();
    for (std::size_t i = 0; i < c.xs.size(); ++i) {
        // Asked before the block, so the placement comes from help mode although the timer is due
        // as well. The case then shows that a swap chance of 100 is ignored.
        if (c.help) gen->OnPlayerNearToLoseLiveCount();
        // Lets game time pass before each block, so the timer has moved when it is compared with a
        // period of zero.
        Step();
        GameObject* placed = Block(static_cast<float>(i));
        ASSERT_NE(placed, nullptr);
        // Only x is chosen by the generator; y and z come from the block.
        EXPECT_FLOAT_EQ(placed->transform().position().x, c.xs[i]) << "placement " << i;
        EXPECT_FLOAT_EQ(placed->transform().position().y, static_cast<float>(i));
        EXPECT_FLOAT_EQ(placed->transform().position().z, 0.0f);
    }
}

// Left is x = 2. The raw side is left while the head is at negative x; a third raw pick
// of the last side goes to the other one; the first comparison is with "right".
INSTANTIATE_TEST_SUITE_P(
    Pick, CollectibleSideTest,
    ::testing::Values(SideCase{"HeadRight", -2.0f, 0.0f, false, {2, 2, -2, 2, 2, -2}},
                      SideCase{"HeadLeft", 2.0f, 0.0f, false, {-2, 2, -2, -2, 2, -2}},
                      SideCase{"AlwaysSwapped", -2.0f, 100.0f, false, {-2, 2, -2, -2, 2, -2}},
                      SideCase{"HelpModeDoesNotSwap", -2.0f, 100.0f, true, {2, 2, -2, 2, 2, -2}}),
    [](const auto& info) { return std::string(info.param.name); });

// When the first collectible is placed, and how long the second must then take.
struct TimerCase {
    const char* name;
    float elapsed;  // in game before the block
    bool help;
    float left;     // until the next collectible is due
};

class CollectibleTimerTest : public CollectibleGeneratorTest, public ::testing::WithParamInterface<TimerCase> {};

// With a period of 5 the limit is 2.5. At 7.3 s the overshoot of 2.3 is carried, leaving 2.7; at 8
// s the overshoot of 3 is dropped, leaving 5. Help at 2 s leaves the timer running, so 3 remain;
// help at 3 s is past the half and starts the period again.
TEST_P(CollectibleTimerTest, OvershootOfAtMostHalfAPeriodCarriesOver) {
    const TimerCase& c = GetParam();
    Tuning t;
    t.period = 5.0f;
    t.minDelta = t.maxDelta = 0.0f;
    Load(t);
    StartGame();
    StepFor(c.elapsed);
    if (c.help) gen->OnPlayerNearToLoseLiveCount();
    ASSERT_NE(Block(0.0f), nullptr);
    // Brackets the due time: one block comes 0.1 s early and must be refused, the next 0.05 s late
    // and must be served. The refused block does not disturb the timer.
    StepFor(c.left - 0.1f);
    EXPECT_EQ(Block(1.0f), nullptr) << "not yet due";
    StepFor(0.15f);
    EXPECT_NE(Block(2.0f), nullptr) << "due " << c.left << " s after the first";
}

INSTANTIATE_TEST_SUITE_P(Period5, CollectibleTimerTest,
                         ::testing::Values(TimerCase{"Overshoot2p3", 7.3f, false, 2.7f}, TimerCase{"Overshoot3", 8.0f, false, 5.0f},
                                           TimerCase{"HelpEarlyKeepsItsTime", 2.0f, true, 3.0f},
                                           TimerCase{"HelpLateStartsAfresh", 3.0f, true, 5.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a block every frame each collectible comes one drawn period after the last: the
// base period plus a fresh draw in [dmin, dmax] each time.
TEST_F(CollectibleGeneratorTest, EveryPlacementDrawsANewPeriod) {
    Tuning t;
    t.period = 2.0f;
    t.minDelta = 1.0f;
    t.maxDelta = 3.0f;
    Load(t);
    StartGame();
    std::vector<float> intervals;
    float since = 0.0f;
    // At sixty frames a second this is one minute; intervals of at most 5 s then give the twelve
    // asked for below.
    for (int frame = 0; frame < 60 * 60; ++frame) {
        Step();
        since += STEP;
        if (Block(static_cast<float>(frame))) {
            // Block is tried on every frame, so the time since the last placement is the drawn
            // period to within a frame or two.
            intervals.push_back(since);
            since = 0.0f;
        }
    }
    ASSERT_GE(intervals.size(), 12u);
    float shortest = 10.0f, longest = 0.0f;
    for (float i : intervals) {
        shortest = std::min(shortest, i);
        longest = std::max(longest, i);
    }
    // A placement happens on a whole frame and its small overshoot is carried over, so an interval
    // can come out slightly shorter or longer than its draw.
    EXPECT_GE(shortest, 3.0f - STEP);
    EXPECT_LE(longest, 5.0f + 2 * STEP);
    EXPECT_GT(longest - shortest, 0.5f) << "drawn anew, not once";
}

TEST_F(CollectibleGeneratorTest, TimerCountsOnlyInGameAndGoingIdleClearsIt) {
    Tuning t;
    t.period = 5.0f;
    t.minDelta = t.maxDelta = 0.0f;
    Load(t);
    // Longer than the period of 5 s, so a timer that ran while idle would be due by now.
    StepFor(6.0f);
    EXPECT_EQ(Block(0.0f), nullptr) << "idle: nothing counts, nothing is placed";
    StartGame();
    StepFor(4.0f);
    state->currentState(GameState::State::GameOver);
    StepFor(3.0f);
    EXPECT_EQ(Block(1.0f), nullptr) << "the timer stood still after the game";
    state->currentState(GameState::State::Idle);
    StartGame();
    // Without the clearing there would be 4 + 4.5 = 8.5 s on the timer and this block would be
    // served.
    StepFor(4.5f);
    EXPECT_EQ(Block(2.0f), nullptr) << "idle cleared the 4 s counted before";
    // Brings the time since the new start to 5.1 s, just past the period.
    StepFor(0.6f);
    EXPECT_NE(Block(3.0f), nullptr);
    EXPECT_TRUE(gen->IsCollectibleGeneratedOnCurrentBlock());
    EXPECT_EQ(Block(4.0f), nullptr) << "the next one waits a period again";
    EXPECT_FALSE(gen->IsCollectibleGeneratedOnCurrentBlock());
}

TEST_F(CollectibleGeneratorTest, HelpModePlacesAtTheNextBlockOnceEvenWhileDisabled) {
    Load();
    ASSERT_TRUE(state->IsGameIdle());
    // Goes through the head's event instead of calling the generator, so the subscription made at
    // load is tested too.
    live->PlayerNearToLoseLiveCountEvent.Invoke();
    EXPECT_NE(Block(0.0f), nullptr) << "the head's live count of 1 asks for one";
    EXPECT_TRUE(gen->IsCollectibleGeneratedOnCurrentBlock());
    EXPECT_EQ(Block(1.0f), nullptr) << "only once";
    EXPECT_FALSE(gen->IsCollectibleGeneratedOnCurrentBlock());
}

TEST_F(CollectibleGeneratorTest, OldestIsRetiredBehindTheCameraAndEntriesAreReusedInTurn) {
    // Changed before Load, since the pool is made there with this many entries.
    gen->maxCollectibleCount = 5;
    gen->maxDistanceFromCamera = 15.0f;
    Load();
    GameObject* a = Help(0.0f);
    GameObject* b = Help(5.0f);
    Help(10.0f);
    // The entry at 0 is now exactly 15 behind, and the limit must be exceeded, not reached.
    holder->transform().localPosition.y = 15.0f;
    Help(20.0f);
    EXPECT_TRUE(a->activeSelf()) << "exactly 15 behind is still kept";
    // Now the entry at 0 is 16 behind and goes, while b at 5 is only 11 behind.
    holder->transform().localPosition.y = 16.0f;
    Help(25.0f);
    EXPECT_FALSE(a->activeSelf()) << "16 behind: retired at the next placement";
    EXPECT_TRUE(b->activeSelf()) << "one per placement, and b is in reach";

    // Five placements have used the five entries, so the sixth starts the round again.
    EXPECT_EQ(Help(30.0f), a) << "the front wraps round to the retired first entry";
    EXPECT_TRUE(a->activeSelf());
    EXPECT_FLOAT_EQ(a->transform().position().y, 30.0f);
    EXPECT_TRUE(b->activeSelf());
    // The turn goes by order, not by whether an entry is free: b is still active at 5 and is moved
    // to 35. The pool must therefore be large enough for what is visible at once.
    EXPECT_EQ(Help(35.0f), b) << "an entry still out is taken all the same";
    EXPECT_FLOAT_EQ(b->transform().position().y, 35.0f);
}

TEST_F(CollectibleGeneratorTest, ReusedEntryIsShownAndTouchableAgainAfterItWasTaken) {
    // Far from both lanes, so the taker meets only the entry that is put there on purpose.
    const Vector3 aside{50.0f, 0.0f, 0.0f};
    GameObject& taker = scene.CreateGameObject("Taker");
    // The template's Destroyer reacts to this tag.
    taker.tag = "Player";
    taker.transform().localPosition = aside;
    taker.AddComponent<CircleCollider2D>().radius = 0.5f;
    Load();
    GameObject* c = Help(0.0f);
    // Puts the two circles on top of each other; the contact is handled in the frame that follows.
    c->transform().SetPosition(aside);
    Step();
    EXPECT_FALSE(c->GetComponent<CircleCollider2D>()->enabled()) << "taken: hidden and untouchable";
    EXPECT_FALSE(Child(*c, 0).gameObject().GetComponent<MeshRenderer>()->enabled());
    // Uses up the rest of the pool, so that the next turn falls to the taken entry again.
    for (int i = 1; i < gen->maxCollectibleCount; ++i) Help(static_cast<float>(i));
    ASSERT_EQ(Help(10.0f), c);
    EXPECT_TRUE(c->GetComponent<CircleCollider2D>()->enabled());
    EXPECT_TRUE(Child(*c, 0).gameObject().GetComponent<MeshRenderer>()->enabled());
    EXPECT_TRUE(Child(*c, 2).gameObject().GetComponent<TextMesh>()->enabled());
}

TEST_F(CollectibleGeneratorTest, SkinDressesEveryEntryAndEachPlacedOne) {
    Load();
    GameObject* before = Help(0.0f);
    EXPECT_EQ(Child(*before, 0).gameObject().GetComponent<MeshRenderer>()->sharedMaterial, modelMaterial)
        << "no skin yet: the template's look stays";

    ChallengeItem skin;
    skin.material = std::make_shared<Material>(Color{0.9f, 0.1f, 0.1f, 1.0f});
    skin.collectibleRotation = Vector3(0.0f, 0.0f, 45.0f);
    skin.collectibleBaseColor = Color{0.1f, 0.2f, 0.3f, 1.0f};
    skin.collectibleTextColor = Color{0.7f, 0.6f, 0.5f, 1.0f};
    // The event is static and reaches the generator without any link to a challenge object.
    // Entries waiting in the pool must be dressed as well as the one already placed.
    AbstractChallengeProgress::OnSelectSkin.Invoke(skin);

    for (GameObject* c : made) {
        Transform& model = Child(*c, 0);
        EXPECT_EQ(model.gameObject().GetComponent<MeshRenderer>()->sharedMaterial, skin.material) << c->name;
        EXPECT_NEAR(model.localEulerAngles().z, 45.0f, 1e-3f) << c->name;
        ExpectColor(Child(*c, 2).gameObject().GetComponent<TextMesh>()->color, skin.collectibleTextColor);
    }
    // The bases share this material, so colouring it once changes them all.
    ExpectColor(baseMaterial->color, skin.collectibleBaseColor);
    EXPECT_EQ(Child(*made[1], 1).gameObject().GetComponent<MeshRenderer>()->sharedMaterial, baseMaterial)
        << "the base's shared material is coloured, not replaced";

    // A placed entry is dressed again: a model changed meanwhile gets the skin back.
    Child(*made[1], 0).gameObject().GetComponent<MeshRenderer>()->sharedMaterial = modelMaterial;
    Child(*made[1], 0).SetLocalEulerAngles(Vector3(0.0f));
    // The second placement, and so made[1], which was just stripped of its skin.
    GameObject* after = Help(1.0f);
    ASSERT_EQ(after, made[1]);
    EXPECT_EQ(Child(*after, 0).gameObject().GetComponent<MeshRenderer>()->sharedMaterial, skin.material);
    EXPECT_NEAR(Child(*after, 0).localEulerAngles().z, 45.0f, 1e-3f);
}

TEST_F(CollectibleGeneratorTest, SteadyFramesAndPlacementsFromTheWarmPoolAllocateNothing) {
    Tuning t;
    t.period = 0.5f;
    t.minDelta = t.maxDelta = 0.0f;
    Load(t);
    StartGame();
    // Warm up: every entry placed once, the pulses running.
    for (int i = 0; i < 2 * gen->maxCollectibleCount; ++i) Help(static_cast<float>(i));
    Step(60);
    long placements = 0;
    // Counting starts here; nothing that allocates may stand between this line and the check.
    AllocationCounter counter;
    for (int i = 0; i < 180; ++i) {
        Step();
        if (Block(100.0f + static_cast<float>(i))) ++placements;
    }
    // Covers both the plain frames and the placements: Block only indexes made and does not
    // allocate.
    EXPECT_EQ(counter.count(), 0);
    // Keeps the zero above from being empty. 180 frames at sixty a second are 3 s, about six
    // periods of 0.5 s; one is allowed to be missing.
    EXPECT_GE(placements, 5);
}

TEST_F(CollectibleGeneratorTest, GoneGeneratorLeavesNoListenerBehind) {
    // The event is static and outlives each scene, so counts are compared with what was there
    // before Load rather than with zero.
    const std::size_t skinListeners = AbstractChallengeProgress::OnSelectSkin.ListenerCount();
    Load();
    EXPECT_EQ(AbstractChallengeProgress::OnSelectSkin.ListenerCount(), skinListeners + 2) << "the generator and the head";
    const std::size_t nearListeners = live->PlayerNearToLoseLiveCountEvent.ListenerCount();
    scene.Destroy(*gen);
    // The destroyed component goes, and unsubscribes, when the frame runs.
    Step();
    EXPECT_EQ(live->PlayerNearToLoseLiveCountEvent.ListenerCount(), nearListeners - 1);
    EXPECT_EQ(state->OnGameIdleEvent.ListenerCount(), 0u);
    EXPECT_EQ(progress->onNextLevel.ListenerCount(), 0u);
    // Raising the events once more would call into the gone generator if a listener had been left
    // behind.
    AbstractChallengeProgress::OnSelectSkin.Invoke(ChallengeItem{});
    state->currentState(GameState::State::GameOver);
    // The one left over belongs to the head, which is still in the scene.
    EXPECT_EQ(AbstractChallengeProgress::OnSelectSkin.ListenerCount(), skinListeners + 1);
}

// The game state sets Idle at its own creation, before or after the generator's.
class CollectibleComponentOrderTest : public SceneFixture, public ::testing::WithParamInterface<bool> {
protected:
    QuietLog quiet;
};

TEST_P(CollectibleComponentOrderTest, WorksWhicheverComesFirst) {
    GameObject& manager = scene.CreateGameObject("GameManager");
    GameState* state = nullptr;
    CollectibleGenerator* gen = nullptr;
    // True adds the state first, false the generator; the rest of the test is the same for both.
    if (GetParam()) state = &manager.AddComponent<GameState>();
    gen = &manager.AddComponent<CollectibleGenerator>();
    if (!GetParam()) state = &manager.AddComponent<GameState>();
    // A bare object without model, base, number or collider: placing must manage without those
    // parts.
    gen->collectibleTemplate = [](GameObject& root) { root.name = "Collectible"; };
    gen->maxCollectibleCount = 1;
    scene.Load();
    gen->PeriodInSeconds(1.0f);
    gen->OnParseFinish();
    Step();
    state->currentState(GameState::State::InGame);
    // Just past the period of 1 s, so the collectible is due if the generator noticed that the
    // game began.
    StepFor(1.1f);
    gen->OnBlockCreated(Vector3(0.0f, 3.0f, 0.0f));
    EXPECT_TRUE(gen->IsCollectibleGeneratedOnCurrentBlock());
    scene.Unload();
}

INSTANTIATE_TEST_SUITE_P(Order, CollectibleComponentOrderTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? std::string("GameStateFirst") : std::string("GeneratorFirst"); });

// ---- The burst ball

TEST(CollectibleBurstTest, FadesItsOwnMaterialThenGoes) {
    Scene scene;
    auto shared = std::make_shared<Material>(Color{0.3f, 0.6f, 0.9f, 1.0f});
    GameObject& ball = scene.CreateGameObject("BurstBall");
    ball.AddComponent<CollectibleBusrt>().duration = 0.5f;
    auto& renderer = ball.AddComponent<MeshRenderer>(PrimitiveType::Sphere, shared);
    // Turns false when the ball is destroyed, which a plain pointer could not show.
    Ref<GameObject> ref(ball);
    scene.Load();
    constexpr float STEP = 1.0f / 60.0f;
    // 16 frames are about 0.27 s of the 0.5 s fade, so alpha should be well away from both ends.
    for (int i = 0; i < 16; ++i) scene.Step(STEP);
    // Read through the renderer, which by now holds the ball's own copy of the material and not
    // the shared one.
    const float a = renderer.sharedMaterial->color.a;
    EXPECT_GT(a, 0.2f);
    EXPECT_LT(a, 0.9f);
    EXPECT_NEAR(renderer.sharedMaterial->color.b, 0.9f, 1e-6f) << "alpha only";
    EXPECT_FLOAT_EQ(shared->color.a, 1.0f) << "the template's shared material is untouched";
    // Up to 34 frames in all, about 0.57 s, which is past the duration. The loop stops as soon as
    // the ball is gone.
    for (int i = 0; i < 18 && ref; ++i) scene.Step(STEP);
    EXPECT_FALSE(ref) << "destroyed once faded";
}

// ---- The fliers

// A camera holder up the track with a tilted main camera, the three reward sources and
// a flier template whose text group shows the number.
class RewardFlierTest : public SceneFixture {
public:  // the case table raises the sources
    using SceneFixture::scene;
    // Loads the scene itself, so whatever a derived fixture wants different must be settled before
    // SetUp runs.
    void SetUp() override {
        GameObject& gm = scene.CreateGameObject("GameManager");
        gm.tag = "GameManager";
        if (withGameState) state = &gm.AddComponent<GameState>();
        wave = &gm.AddComponent<StringWave>();
        perfect = &gm.AddComponent<PerfectWave>();
        fliers = &gm.AddComponent<RewardFlierGenerator>();
        fliers->blockStringWave = wave;
        fliers->blockPerfectWave = perfect;
        fliers->collectibleFlierTemplate = [this](GameObject& root) {
            root.name = "Flier";
            root.transform().localScale = Vector3(0.5f);
            auto& group = root.AddComponent<TextGroupUpdater>();
            root.AddComponent<ObjectFlier>();
            group.mainTextMesh = &root.scene().CreateGameObject("Text", &root.transform()).AddComponent<TextMesh>();
            // The recorder keeps a pointer to made and adds a lease for each flier taken, so made
            // must outlive the scene.
            root.AddComponent<TakenRecorder>().taken = &made;
        };

        GameObject& player = scene.CreateGameObject("Player");
        player.tag = "Player";
        live = &player.AddComponent<PlayerLiveCalculator>();
        fliers->playerLiveCalculator = live;

        GameObject& holder = scene.CreateGameObject("CameraHolder");
        holder.transform().localPosition = Vector3(0.0f, 30.0f, -20.0f);
        // The tilt makes world and camera space differ, so a position that skipped the conversion
        // would be found out.
        holder.transform().SetLocalEulerAngles(Vector3(-10.0f, 0.0f, 0.0f));
        GameObject& cam = scene.CreateGameObject("Main Camera", &holder.transform());
        cam.tag = "MainCamera";
        camera = &cam.AddComponent<Camera>();
        scene.Load();
        Step();
    }
    void TearDown() override { scene.Unload(); }

    QuietLog quiet;
    std::vector<ObjectPool::Lease> made;  // every flier handed out, oldest first
    bool withGameState = false;  // without one a block's cost cannot end the run
    GameState* state = nullptr;
    StringWave* wave = nullptr;
    PerfectWave* perfect = nullptr;
    RewardFlierGenerator* fliers = nullptr;
    PlayerLiveCalculator* live = nullptr;
    Camera* camera = nullptr;
};

// How a reward is raised and what its flier must show. The target is in the camera's local space,
// and its z is not compared.
struct FlierCase {
    const char* name;
    std::function<void(RewardFlierTest&, const Vector3& at)> raise;
    const char* text;
    Color color;
    Vector3 target;
    float scale;  // of the flier's local scale
};

class RewardFlierSourceTest : public RewardFlierTest, public ::testing::WithParamInterface<FlierCase> {};

const Color SKIN_TEXT{0.2f, 0.8f, 0.4f, 1.0f};

TEST_P(RewardFlierSourceTest, FliesFromTheRewardToItsSpotInTheViewThenGoes) {
    const FlierCase& c = GetParam();
    ChallengeItem skin;
    // Selected before the reward is raised. Only the collectible's flier takes this colour; the
    // other two stay white.
    skin.collectibleTextColor = SKIN_TEXT;
    AbstractChallengeProgress::OnSelectSkin.Invoke(skin);

    const Vector3 at{2.0f, 33.0f, 0.0f};
    c.raise(*this, at);
    ASSERT_EQ(made.size(), 1u);
    GameObject& flier = *made[0].Get();
    // A copy of the lease, which turns false when the flier is gone; the reference above must not
    // be used after that.
    ObjectPool::Lease ref = made[0];
    EXPECT_EQ(flier.transform().parent(), &camera->transform()) << "a child of the main camera";
    // Hanging the flier under the camera must not move it: its world position is still that of the
    // reward.
    ExpectNear(flier.transform().position(), at);
    EXPECT_EQ(flier.GetComponent<TextGroupUpdater>()->GetText(), c.text);
    ExpectColor(flier.GetComponent<TextGroupUpdater>()->mainTextMesh->color, c.color);
    const float startZ = flier.transform().localPosition.z;
    // The case's scale is a factor on this. From the template's 0.5, a factor of 1.5 ends at 0.75
    // and 2 ends at 1.
    const Vector3 startScale = flier.transform().localScale;

    Step();  // its first frame: the tweens are made
    // Stops just short of the end, so the flier can still be inspected near its target.
    StepFor(0.95f);
    ASSERT_TRUE(ref);
    // The default easing is an ease-out: nearly there.
    const Vector3 local = flier.transform().localPosition;
    EXPECT_NEAR(local.x, c.target.x, 0.05f);
    EXPECT_NEAR(local.y, c.target.y, 0.05f);
    EXPECT_NEAR(local.z, startZ, EPS) << "z is not animated";
    ExpectNear(flier.transform().localScale, startScale * c.scale, 0.01f);
    Step(5);
    EXPECT_FALSE(ref) << "destroyed when the scale tween completes";
}

INSTANTIATE_TEST_SUITE_P(
    Sources, RewardFlierSourceTest,
    ::testing::Values(
        FlierCase{"DestroyedBlock",
                  [](RewardFlierTest& f, const Vector3& at) {
                      GameObject& block = f.scene.CreateGameObject("Block");
                      block.transform().localPosition = at;
                      // A block carries its number in its score, whereas the other two events pass
                      // the number along.
                      block.AddComponent<ScoreComponent>().SetScore(7);
                      f.wave->onBlockDestroy.Invoke(block);
                  },
                  "+7", Color::White(), Vector3(2.95f, 5.13f, 12.57f), 1.5f},
        FlierCase{"PerfectTransition", [](RewardFlierTest& f, const Vector3& at) { f.perfect->onPerfectWave.Invoke(at, 3); },
                  "+3", Color::White(), Vector3(2.95f, 5.13f, 12.57f), 1.5f},
        FlierCase{"CollectibleTaken",
                  [](RewardFlierTest& f, const Vector3& at) { f.live->CollectibleCollectedEvent.Invoke(at, 12); }, "+12",
                  SKIN_TEXT, Vector3(-3.37f, 6.95f, 12.57f), 2.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// A destruction wave of many blocks shows a few readable numbers, not a pile; a death,
// the game over and a new run leave none behind (they would stand frozen over the revive
// offer and the game-over screen, or fly on into the next run).
class RewardFlierRunTest : public RewardFlierTest {
public:
    // Set in the constructor, because SetUp reads the flag when it builds the game manager.
    RewardFlierRunTest() { withGameState = true; }
};

TEST_F(RewardFlierRunTest, AFewAreUpAtOnceAndNoneOutliveTheRun) {
    std::vector<ObjectPool::Lease> refs;
    // Forgets the earlier fliers and keeps leases only for the new batch, so alive counts just
    // those.
    const auto spawn = [&](int n) {
        made.clear();
        for (int i = 0; i < n; ++i) perfect->onPerfectWave.Invoke(Vector3(0.0f, 30.0f + static_cast<float>(i), 0.0f), i + 1);
        refs = made;
    };
    const auto alive = [&] {
        int n = 0;
        for (const ObjectPool::Lease& r : refs) n += r ? 1 : 0;
        return n;
    };
    spawn(7);
    Step();
    // The leases seen here and the generator's own count must agree; a mismatch would mean it
    // still tracks fliers that are gone.
    EXPECT_EQ(alive(), RewardFlierGenerator::MAX_FLIERS);
    EXPECT_EQ(fliers->FlierCount(), RewardFlierGenerator::MAX_FLIERS);
    EXPECT_TRUE(refs.back()) << "the newest stay, the oldest go";

    const std::vector<std::pair<const char*, std::function<void()>>> endings = {
        {"a death", [&] { state->RequestGameOver(); }},
        {"the game over", [&] { state->currentState(GameState::State::GameOver); }},
        {"a new run", [&] { state->currentState(GameState::State::InGame); }},
    };
    for (const auto& [what, end] : endings) {
        spawn(2);
        scene.time.timeScale = 0.0f;  // a death pauses: the fliers would not end by themselves
        Step();
        // With time stopped both are still up, so their disappearance below can only come from the
        // ending.
        ASSERT_EQ(alive(), 2) << what;
        end();
        Step();
        EXPECT_EQ(alive(), 0) << what;
        // Also covers fliers left from an earlier batch, which alive does not see.
        EXPECT_EQ(fliers->FlierCount(), 0) << what;
        // Time must run again before the next ending is tried.
        scene.time.timeScale = 1.0f;
    }
}

TEST_F(RewardFlierTest, GoneGeneratorHearsNoMore) {
    // Taken after SetUp has loaded the scene, so the flier generator is already included.
    const std::size_t skinListeners = AbstractChallengeProgress::OnSelectSkin.ListenerCount();
    scene.Destroy(*fliers);
    Step();
    EXPECT_EQ(AbstractChallengeProgress::OnSelectSkin.ListenerCount(), skinListeners - 1);
    perfect->onPerfectWave.Invoke(Vector3(0.0f), 1);
    live->CollectibleCollectedEvent.Invoke(Vector3(0.0f), 1);
    // The sources are still there and raise their events, but no flier is taken from the pool.
    EXPECT_TRUE(made.empty());
}

}  // namespace
