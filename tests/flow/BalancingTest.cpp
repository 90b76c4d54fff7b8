// The easing of a level after repeated game overs, against the real generators, level
// manager and level data manager; and the level statistics with their stored list.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "flow/DynamicDificultyBalancingManager.h"
#include "flow/GameState.h"
#include "flow/LevelData.h"
#include "flow/LevelDataManager.h"
#include "flow/LevelManager.h"
#include "flow/LevelStatistics.h"
#include "flow/LevelStatisticsStorage.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "support/QuietLog.h"
#include "support/SceneFixture.h"
#include "track/BlockGenerator.h"
#include "track/CollectibleGenerator.h"

namespace {


// Float rounding from repeated multiplication stays well inside this; 2 * 0.9 * 0.9 * 0.9 need not
// land exactly on 1.458f.
constexpr float TOLERANCE = 1e-4f;

// The game manager with the state, both generators, the level manager and the balancing.
// The level data manager joins only when a test gives it a table. One per case.
struct Rig {
    static constexpr float STEP = 1.0f / 60.0f;

    // An empty table leaves data null, so the balancing then runs without a level data manager,
    // and the period and easy share keep the values set below. The components belong to the scene;
    // the pointers are only shortcuts and must not be used once it is gone.
    explicit Rig(std::vector<LevelData> table = {}) {
        GameObject& gm = scene.CreateGameObject("GameManager");
        gm.tag = "GameManager";
        state = &gm.AddComponent<GameState>();
        blocks = &gm.AddComponent<BlockGenerator>();
        collectibles = &gm.AddComponent<CollectibleGenerator>();
        levels = &scene.CreateGameObject("LevelManager").AddComponent<LevelManager>();
        levels->_gameState = state;
        if (!table.empty()) {
            data = &gm.AddComponent<LevelDataManager>();
            data->_levelManager = levels;
            data->_blockGenerator = blocks;
            data->_collectibleGenerator = collectibles;
            data->_levelDataContainer = std::move(table);
        }
        // Comes after the optional level data manager, so the pointer handed over is either the
        // finished component or null.
        balancing = &gm.AddComponent<DynamicDificultyBalancingManager>();
        balancing->gameState = state;
        balancing->levelManager = levels;
        balancing->levelDataManager = data;
        balancing->blockGenerator = blocks;
        balancing->collectibleGenerator = collectibles;
        // A ratio of 0.1 multiplies the collectible period by 0.9 and adds 10 points to the
        // easy-block share. The limit of 100 steps keeps the step count out of the way: 40 game
        // overs ask for only ten steps.
        balancing->easierRatio = 0.1f;
        balancing->maxCountToMakeEasier = 100;
        // The starting values the expected numbers below are built on. They are set before Load,
        // and the limits the tests read after it follow from them: a period of 2 gives a limit of
        // 1.4.
        collectibles->PeriodInSeconds(2.0f);
        blocks->EasyBlockProbability(50.0f);
    }
    // The balancing is read and driven only after the scene has loaded and run one step. Tests
    // that change its settings or swap its generators do so before this call.
    void Load() {
        scene.Load();
        scene.Step(STEP);
    }
    void GameOvers(int n) {
        // Assigning GameOver while the state is already GameOver has to count again, since no
        // other state is set in between. Eight assignments in a row are eight game overs.
        for (int i = 0; i < n; ++i) state->currentState(GameState::State::GameOver);
    }
    float Period() const { return collectibles->PeriodInSeconds(); }
    float Easy() const { return blocks->EasyBlockProbability(); }

    Scene scene;
    GameState* state = nullptr;
    BlockGenerator* blocks = nullptr;
    CollectibleGenerator* collectibles = nullptr;
    LevelManager* levels = nullptr;
    LevelDataManager* data = nullptr;
    DynamicDificultyBalancingManager* balancing = nullptr;
};

class BalancingTest : public ::testing::Test {
protected:
    // Collects what is logged into lines. As a fixture member it outlives the rigs, which are
    // locals of the test bodies.
    QuietLog quiet;
};

// Fills only the two columns the balancing changes; the others keep the defaults of LevelData.
LevelData Row(float period, float easy) {
    LevelData d;
    d.collectiblePeriodInSeconds = period;
    d.easyBlockProbability = easy;
    return d;
}

// Each step multiplies the period by 0.9 and adds 10 points to the easy share. From 2 and 50 that
// gives 1.8 and 60, 1.62 and 70, 1.458 and 80. The fourth step would give 1.3122, so the period
// stops at 1.4 while the share goes on to 90; the fifth would give 100 and stops at 95.
TEST_F(BalancingTest, EveryFourthGameOverEasesOneStepUntilTheLimits) {
    Rig rig;
    rig.Load();
    // The period limit is 0.7 of the starting period: 0.7 * 2 = 1.4. The share's limit is a fixed
    // 95, whatever the start.
    EXPECT_NEAR(rig.balancing->MaxCollectiblePeriodInSeconds(), 1.4f, TOLERANCE);
    EXPECT_FLOAT_EQ(rig.balancing->MaxEasyBlockProbability(), 95.0f);

    struct Case {
        int gameOver;
        float period;
        float easy;
    };
    // Between the listed game overs nothing changes.
    const Case cases[] = {
        {1, 2.0f, 50.0f},   {3, 2.0f, 50.0f},   {4, 1.8f, 60.0f},  {7, 1.8f, 60.0f},  {8, 1.62f, 70.0f},
        {12, 1.458f, 80.0f}, {16, 1.4f, 90.0f}, {20, 1.4f, 95.0f}, {24, 1.4f, 95.0f}, {40, 1.4f, 95.0f},
    };
    // The cases give running totals, so only the difference is played: from 4 to 7 that is three
    // more game overs on the same rig. The cases must therefore stay in rising order.
    int done = 0;
    for (const Case& c : cases) {
        rig.GameOvers(c.gameOver - done);
        done = c.gameOver;
        EXPECT_NEAR(rig.Period(), c.period, TOLERANCE) << "after game over " << c.gameOver;
        EXPECT_NEAR(rig.Easy(), c.easy, TOLERANCE) << "after game over " << c.gameOver;
        EXPECT_EQ(rig.balancing->GameOverCountOnLevel(), c.gameOver);
    }
}

// Steps are taken while the count before the step is at most the limit.
TEST_F(BalancingTest, TheLimitAllowsOneStepMoreThanItsValue) {
    struct Case {
        int maxCount;
        std::vector<int> easedAt;
    };
    // With a limit of 2 the steps at 4, 8 and 12 see counts of 0, 1 and 2; at 16 the count is 3
    // and the step is refused. A limit of 0 lets the first step through, and -1 refuses even that
    // one, as 0 is already above it.
    const Case cases[] = {{2, {4, 8, 12}}, {0, {4}}, {-1, {}}};
    for (const Case& c : cases) {
        Rig rig;
        rig.balancing->maxCountToMakeEasier = c.maxCount;
        rig.balancing->easierRatio = 0.01f;  // far from both limits
        rig.Load();
        std::vector<int> easedAt;
        // One game over at a time, so the exact number that caused a change can be noted. Forty of
        // them offer ten chances to ease, well past the last step expected.
        for (int n = 1; n <= 40; ++n) {
            const float before = rig.Easy();
            rig.GameOvers(1);
            // An exact comparison is right here: without a step the stored float is not touched,
            // and a step of 0.01 moves it by a whole point.
            if (rig.Easy() != before) easedAt.push_back(n);
        }
        EXPECT_EQ(easedAt, c.easedAt) << "limit " << c.maxCount;
        // A refused step does not raise the count. With a limit of 2 it rests at 3 although ten
        // steps were due.
        EXPECT_EQ(rig.balancing->CountToMakeEasier(), static_cast<int>(c.easedAt.size()));
    }
}

// Covers the hand-over between the two writers of the same values: the easing changes them during
// a level, and the table row of the next level overwrites them. The limits and both counts have to
// start afresh with that row.
TEST_F(BalancingTest, LevelUpRestartsTheCountAndTheTableReplacesTheEasing) {
    Rig rig({Row(2.0f, 50.0f), Row(3.0f, 20.0f)});
    rig.balancing->maxCountToMakeEasier = 0;  // one step per level
    rig.Load();
    EXPECT_NEAR(rig.balancing->MaxCollectiblePeriodInSeconds(), 1.4f, TOLERANCE);

    // The fourth game over eases once, to 1.8 and 60. At the eighth the step count is 1, above the
    // limit of 0, so the values stay there.
    rig.GameOvers(8);  // the second step is over the limit
    EXPECT_NEAR(rig.Period(), 1.8f, TOLERANCE);
    EXPECT_NEAR(rig.Easy(), 60.0f, TOLERANCE);
    rig.GameOvers(2);  // ten in the level: two short of the next multiple of four

    rig.levels->OnLevelUp();
    EXPECT_EQ(rig.balancing->GameOverCountOnLevel(), 0);
    EXPECT_EQ(rig.balancing->CountToMakeEasier(), 0);
    EXPECT_NEAR(rig.Period(), 3.0f, TOLERANCE) << "the new row replaces the eased period";
    EXPECT_NEAR(rig.Easy(), 20.0f, TOLERANCE);
    // 0.7 * 3 = 2.1. With the old limit of 1.4 kept, the new level could be eased far below its
    // own share.
    EXPECT_NEAR(rig.balancing->MaxCollectiblePeriodInSeconds(), 2.1f, TOLERANCE) << "the limit follows the new row";

    // Had the ten carried over, the second of these would be the twelfth, a multiple of four.
    rig.GameOvers(3);
    EXPECT_NEAR(rig.Period(), 3.0f, TOLERANCE) << "the old level's game overs do not count";
    // The fourth game over of the new level. It eases from the new row, 3 * 0.9 = 2.7 and 20 + 10
    // = 30, and the limit of one step no longer blocks it because that count was cleared too.
    rig.GameOvers(1);
    EXPECT_NEAR(rig.Period(), 2.7f, TOLERANCE);
    EXPECT_NEAR(rig.Easy(), 30.0f, TOLERANCE);
}

// A step may stop at a limit but never moves a value the wrong way.
TEST_F(BalancingTest, AStepNeverMakesTheLevelHarder) {
    struct Case {
        float easy;
        float ratio;
        float period;  // expected after the step (from 2)
        float easyAfter;
    };
    // Unclamped, a ratio of -0.1 would give a period of 2.2 and a share of 40, both harder, and a
    // ratio of 2 would give -2 and 250. In the first case the period still eases although the
    // share is already past its limit, so the two values are held back separately.
    const Case cases[] = {
        {98.0f, 0.1f, 1.8f, 98.0f},  // a row above the easy-block limit keeps its share
        {95.0f, 0.1f, 1.8f, 95.0f},
        {50.0f, -0.1f, 2.0f, 50.0f},  // a negative step is no step
        {50.0f, 0.0f, 2.0f, 50.0f},
        {50.0f, 2.0f, 1.4f, 95.0f},  // a step past both limits stops at them
    };
    for (const Case& c : cases) {
        Rig rig;
        // Replaces the rig's 50 before Load, so the balancing meets the unusual share from the
        // start.
        rig.blocks->EasyBlockProbability(c.easy);
        rig.balancing->easierRatio = c.ratio;
        rig.Load();
        rig.GameOvers(4);
        EXPECT_NEAR(rig.Period(), c.period, TOLERANCE) << c.easy << " ratio " << c.ratio;
        EXPECT_NEAR(rig.Easy(), c.easyAfter, TOLERANCE) << c.easy << " ratio " << c.ratio;
    }
}

// In C++ 4 % -4 is 0 and a remainder by 0 is undefined, so a bare remainder test could not cover
// these thresholds. Twelve game overs would pass three multiples of four. They are still counted,
// only the easing is off.
TEST_F(BalancingTest, AThresholdBelowOneNeverEases) {
    for (int threshold : {0, -4}) {
        Rig rig;
        rig.balancing->gameOverCountThresholdToMakeLevelEasier = threshold;
        rig.Load();
        rig.GameOvers(12);
        EXPECT_FLOAT_EQ(rig.Period(), 2.0f) << threshold;
        EXPECT_FLOAT_EQ(rig.Easy(), 50.0f) << threshold;
        EXPECT_EQ(rig.balancing->GameOverCountOnLevel(), 12);
    }
}

TEST_F(BalancingTest, WithoutGeneratorsItCountsAndLogs) {
    Rig rig;
    // Only the balancing loses its pointers. Both generators stay in the scene, so the test can
    // read below that they were not changed by some other way.
    rig.balancing->blockGenerator = nullptr;
    rig.balancing->collectibleGenerator = nullptr;
    quiet.lines.clear();
    rig.Load();
    EXPECT_FALSE(quiet.lines.empty());
    rig.GameOvers(4);
    // The step is counted even though there was nothing to ease.
    EXPECT_EQ(rig.balancing->CountToMakeEasier(), 1);
    EXPECT_FLOAT_EQ(rig.Period(), 2.0f);
    EXPECT_FLOAT_EQ(rig.Easy(), 50.0f);
}

TEST_F(BalancingTest, UnsubscribesWhenDestroyed) {
    Rig rig({Row(2.0f, 50.0f)});
    rig.Load();
    // Other components may listen to the same events, so the counts are compared by difference and
    // not with zero.
    const std::size_t overs = rig.state->OnGameOverEvent.ListenerCount();
    const std::size_t ups = rig.levels->LevelUpEvent.ListenerCount();
    const std::size_t configured = rig.data->ConfigurationFinishedEvent.ListenerCount();
    // Destroys the component alone. Its game object lives on with the state and the generators,
    // which are still needed below.
    rig.scene.Destroy(*rig.balancing);
    rig.scene.Step(Rig::STEP);
    EXPECT_EQ(rig.state->OnGameOverEvent.ListenerCount(), overs - 1);
    EXPECT_EQ(rig.levels->LevelUpEvent.ListenerCount(), ups - 1);
    EXPECT_EQ(rig.data->ConfigurationFinishedEvent.ListenerCount(), configured - 1);
    // Four game overs would bring the period to 1.8 if the balancing were still listening.
    rig.GameOvers(4);
    EXPECT_FLOAT_EQ(rig.Period(), 2.0f);
    rig.levels->OnLevelUp();
}

// The tap rate is seconds per tap over the whole level, 50 / 40 = 1.25. The average session
// divides by the runs, which are the game overs plus the final one: 50 / (3 + 1) = 12.5. The text
// shows the level counted from one, so index 2 reads 3.
TEST(LevelStatisticsTest, RatesAndTextForm) {
    LevelStatistics s;
    s.levelIndex = 2;
    s.tapCount = 40;
    s.levelUpDurationSeconds = 12.5f;
    s.levelOverallDurationSeconds = 50.0f;
    s.gameOverCountBeforeLevelUp = 3;
    EXPECT_FLOAT_EQ(s.TapFrequencyInSeconds(), 1.25f);
    EXPECT_FLOAT_EQ(s.AverageSessionDuration(), 12.5f);
    EXPECT_EQ(s.ToString(),
              "\t Level : 3 \n\t Tap Count: 40 \n\t Tap Frequency  (Sec): 1.25\n\t Average Session Duration (Sec): 12.5"
              "\n\t Level Up Duration (Sec): 12.5\n\t Level Overall Duration (Sec): 50\n\t GameOver Count Before Level Up: 3");

    // No taps and no game overs: nothing to divide by for the rate, one run for the average.
    LevelStatistics idle;
    // A value without a short decimal form shows how the text rounds: seven significant digits,
    // 3.333333.
    idle.levelOverallDurationSeconds = 10.0f / 3.0f;
    EXPECT_FLOAT_EQ(idle.TapFrequencyInSeconds(), 0.0f);
    EXPECT_FLOAT_EQ(idle.AverageSessionDuration(), 10.0f / 3.0f);
    EXPECT_NE(idle.ToString().find("Tap Frequency  (Sec): 0\n"), std::string::npos) << idle.ToString();
    EXPECT_NE(idle.ToString().find("Level : 1 \n"), std::string::npos);
    EXPECT_NE(idle.ToString().find("Average Session Duration (Sec): 3.333333\n"), std::string::npos) << idle.ToString();
}

// The two durations are neighbours of the same type: time of the level-up first, overall time
// second. Swapping them compiles without complaint.
LevelStatistics Stats(int level, int taps, float up, float overall, int overs) {
    LevelStatistics s;
    s.levelIndex = level;
    s.tapCount = taps;
    s.levelUpDurationSeconds = up;
    s.levelOverallDurationSeconds = overall;
    s.gameOverCountBeforeLevelUp = overs;
    return s;
}

// Durations are compared with EXPECT_FLOAT_EQ, which allows a few units in the last place, because
// one side may have been through the stored text.
void ExpectSame(const LevelStatistics& a, const LevelStatistics& b) {
    EXPECT_EQ(a.levelIndex, b.levelIndex);
    EXPECT_EQ(a.tapCount, b.tapCount);
    EXPECT_FLOAT_EQ(a.levelUpDurationSeconds, b.levelUpDurationSeconds);
    EXPECT_FLOAT_EQ(a.levelOverallDurationSeconds, b.levelOverallDurationSeconds);
    EXPECT_EQ(a.gameOverCountBeforeLevelUp, b.gameOverCountBeforeLevelUp);
}

// Gives each test a scene with its own settings and a storage component that reads them when its
// scene loads.
class LevelStatisticsStorageTest : public SceneFixture {
protected:
    // Takes the scene as an argument so that a second scene, standing for a relaunch, gets the
    // same set-up.
    LevelStatisticsStorage& Add(Scene& s) {
        return s.CreateGameObject("LevelStatistics").AddComponent<LevelStatisticsStorage>();
    }
    QuietLog quiet;
};

TEST_F(LevelStatisticsStorageTest, RecordsSurviveARelaunchOnePerLevel) {
    LevelStatisticsStorage& storage = Add(scene);
    scene.Load();
    Step();
    EXPECT_TRUE(storage.levelStatisticsContainer.empty());
    EXPECT_FALSE(scene.settings().HasKey(LevelStatisticsStorage::LevelStatisticsKey)) << "nothing written before a record";

    const LevelStatistics first = Stats(0, 31, 17.3f, 40.1f, 2);
    const LevelStatistics second = Stats(1, 55, 22.0f, 22.0f, 0);
    const LevelStatistics firstAgain = Stats(0, 64, 19.9f, 61.7f, 5);
    EXPECT_TRUE(storage.Record(first));
    EXPECT_TRUE(storage.Record(second));
    EXPECT_TRUE(storage.Record(firstAgain));  // the level played again replaces its record
    ASSERT_EQ(storage.levelStatisticsContainer.size(), 2u);

    Scene relaunch;
    // Both scenes share one store, and that is the whole relaunch: nothing else passes between the
    // two storages.
    relaunch.SetSettingsStore(&scene.settings());
    LevelStatisticsStorage& again = Add(relaunch);
    EXPECT_TRUE(again.levelStatisticsContainer.empty()) << "empty until created in the scene";
    relaunch.Load();
    relaunch.Step(STEP);
    ASSERT_EQ(again.levelStatisticsContainer.size(), 2u);
    // The replayed level keeps its old place. It was recorded last, yet stays ahead of level 1 and
    // is not added at the end.
    ExpectSame(again.levelStatisticsContainer[0], firstAgain);
    ExpectSame(again.levelStatisticsContainer[1], second);
    ASSERT_NE(again.Find(1), nullptr);
    ExpectSame(*again.Find(1), second);
    EXPECT_EQ(again.Find(2), nullptr);
}

// A bad record costs only itself, while text that is not a list costs everything. Types are
// strict: a fraction is no count and a quoted number is no duration. The count 3000000000 is above
// the largest 32-bit int, 2147483647, and 1e300 is beyond the float range.
TEST_F(LevelStatisticsStorageTest, BadStoredValuesAreLeftOutAndLogged) {
    const std::string good0 =
        R"({"levelIndex":0,"tapCount":3,"levelUpDurationSeconds":1.5,"levelOverallDurationSeconds":4,"gameOverCountBeforeLevelUp":1})";
    const std::string good4 =
        R"({"levelIndex":4,"tapCount":9,"levelUpDurationSeconds":2,"levelOverallDurationSeconds":2,"gameOverCountBeforeLevelUp":0})";
    struct Case {
        const char* what;
        std::string text;
        std::vector<int> levels;  // the records kept
    };
    const Case cases[] = {
        {"empty text", "", {}},
        {"not JSON", "[{\"levelIndex\":", {}},
        {"an object", good0, {}},
        {"an empty list", "[]", {}},
        {"good records", "[" + good0 + "," + good4 + "]", {0, 4}},
        {"a number among them", "[" + good0 + ",5," + good4 + "]", {0, 4}},
        {"a missing field", R"([{"levelIndex":1,"tapCount":3,"levelUpDurationSeconds":1,"levelOverallDurationSeconds":1}])", {}},
        {"a negative count",
         R"([{"levelIndex":1,"tapCount":-3,"levelUpDurationSeconds":1,"levelOverallDurationSeconds":1,"gameOverCountBeforeLevelUp":0}])",
         {}},
        {"a negative level",
         R"([{"levelIndex":-1,"tapCount":3,"levelUpDurationSeconds":1,"levelOverallDurationSeconds":1,"gameOverCountBeforeLevelUp":0}])",
         {}},
        {"a fractional count",
         R"([{"levelIndex":1,"tapCount":3.5,"levelUpDurationSeconds":1,"levelOverallDurationSeconds":1,"gameOverCountBeforeLevelUp":0}])",
         {}},
        {"a count past int",
         R"([{"levelIndex":1,"tapCount":3000000000,"levelUpDurationSeconds":1,"levelOverallDurationSeconds":1,"gameOverCountBeforeLevelUp":0}])",
         {}},
        {"a duration past float",
         R"([{"levelIndex":1,"tapCount":3,"levelUpDurationSeconds":1e300,"levelOverallDurationSeconds":1,"gameOverCountBeforeLevelUp":0}])",
         {}},
        {"a duration as text",
         R"([{"levelIndex":1,"tapCount":3,"levelUpDurationSeconds":"1","levelOverallDurationSeconds":1,"gameOverCountBeforeLevelUp":0}])",
         {}},
        {"a repeated level", "[" + good4 + "," + good0 + "," + good4 + "]", {4, 0}},
    };
    for (const Case& c : cases) {
        // Declared before the scene, which holds a pointer to it, so the store is destroyed last.
        MemorySettingsStore store;
        store.SetString(LevelStatisticsStorage::LevelStatisticsKey, c.text);
        Scene s;
        s.SetSettingsStore(&store);
        LevelStatisticsStorage& storage = Add(s);
        quiet.lines.clear();
        s.Load();
        std::vector<int> kept;
        for (const LevelStatistics& r : storage.levelStatisticsContainer) kept.push_back(r.levelIndex);
        // The order counts as well: records stay as stored and are not sorted by level, so the
        // repeated-level case gives 4 then 0.
        EXPECT_EQ(kept, c.levels) << c.what;
        // Only these two texts load without a message. An empty text under the key is logged,
        // unlike an empty list. The std::string makes this a comparison of characters and not of
        // pointers.
        const bool allGood = c.text == "[]" || c.what == std::string("good records");
        EXPECT_EQ(quiet.lines.empty(), allGood) << c.what;
        // Dropped records stay in the stored text until something is recorded.
        EXPECT_EQ(store.GetString(LevelStatisticsStorage::LevelStatisticsKey), c.text) << "loading leaves the store alone";
    }

    // A number under the key is not text; the next record overwrites it.
    MemorySettingsStore store;
    // The key exists but holds an int, a different case from both a missing key and a damaged
    // text.
    store.SetInt(LevelStatisticsStorage::LevelStatisticsKey, 7);
    Scene s;
    s.SetSettingsStore(&store);
    LevelStatisticsStorage& storage = Add(s);
    quiet.lines.clear();
    s.Load();
    EXPECT_TRUE(storage.levelStatisticsContainer.empty());
    EXPECT_FALSE(quiet.lines.empty());
    EXPECT_TRUE(storage.Record(Stats(2, 1, 1.0f, 1.0f, 0)));
    // Loading by hand on a filled container leaves one record, not two.
    EXPECT_TRUE(storage.Load());
    ASSERT_EQ(storage.levelStatisticsContainer.size(), 1u);
}

TEST_F(LevelStatisticsStorageTest, RecordRefusesValuesThatCouldNotBeReadBack) {
    LevelStatisticsStorage& storage = Add(scene);
    scene.Load();
    ASSERT_TRUE(storage.Record(Stats(0, 3, 1.0f, 2.0f, 0)));
    // The text before the refusals, so that the check after them would notice even a rewrite with
    // the same records.
    const std::string stored = scene.settings().GetString(LevelStatisticsStorage::LevelStatisticsKey);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // JSON has no form for NaN or infinity, and loading drops negative values, so these records
    // would be lost at the next start. The last one is for level 0, which already has a record: a
    // refusal must come before the old one is replaced.
    const LevelStatistics bad[] = {Stats(1, 3, nan, 2.0f, 0), Stats(1, 3, 1.0f, inf, 0), Stats(1, -1, 1.0f, 2.0f, 0),
                                   Stats(1, 3, 1.0f, 2.0f, -2), Stats(-1, 3, 1.0f, 2.0f, 0), Stats(0, 3, -1.0f, 2.0f, 0)};
    for (const LevelStatistics& s : bad) {
        EXPECT_FALSE(storage.Record(s)) << s.ToString();
    }
    EXPECT_EQ(scene.settings().GetString(LevelStatisticsStorage::LevelStatisticsKey), stored);
    ASSERT_EQ(storage.levelStatisticsContainer.size(), 1u);
    ExpectSame(storage.levelStatisticsContainer[0], Stats(0, 3, 1.0f, 2.0f, 0));
}

}  // namespace
