// The bot against the real binary: it outlives a blind tapper, its reports repeat for a
// seed, the multi-run report adds up, the level check prints its table; and the command
// line's bot options, parsed in process.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "support/GameProcess.h"
#include "support/TempDir.h"

namespace {

using Result = GameProcessResult;

nlohmann::json ReadJson(const std::string& path) {
    auto json = nlohmann::json::parse(ReadFile(path), nullptr, false);
    EXPECT_FALSE(json.is_discarded()) << ReadFile(path);
    return json;
}

constexpr int SEEDS = 2;
constexpr int FRAMES = 450;  // 7.5 s of game time; a blind tapper lasts about 2 s

class BotTest : public ::testing::Test {
protected:
    std::string BotReport(const std::string& extra, const std::string& name, int frames = FRAMES) {
        const std::string file = dir.File(name);
        const Result r = RunGame("--bot --frames " + std::to_string(frames) + " --report " + file + " " + extra);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return file;
    }
    TempDir dir;
};

// A tap every half second swings the head into whatever block comes; the bot picks its
// moments. Each run ends at its first game over, so its frames are its survival time.
TEST_F(BotTest, OutlivesABlindTapperOnTheSameSeeds) {
    const auto bot = ReadJson(BotReport("--seed 1 --runs " + std::to_string(SEEDS), "bot.json"));
    ASSERT_EQ(bot["runs"].size(), static_cast<std::size_t>(SEEDS));

    std::string taps = R"({"events": [)";
    for (int f = 10; f < FRAMES; f += 30) taps += (f > 10 ? ", " : "") + std::string(R"({"frame": )") + std::to_string(f) + R"(, "type": "tap"})";
    dir.Write("blind.json", taps + "]}");
    for (int i = 0; i < SEEDS; ++i) {
        const std::string seed = std::to_string(1 + i);
        const std::string file = dir.File("blind" + seed + ".json");
        ASSERT_EQ(RunGame("--headless --frames " + std::to_string(FRAMES) + " --seed " + seed + " --input " +
                      dir.File("blind.json") + " --report " + file)
                      .exitCode,
                  0);
        const auto blind = ReadJson(file);
        int blindFrames = FRAMES;
        for (const auto& e : blind["events"]) {
            if (e["kind"] == "state" && e["state"] == "game_over") {
                blindFrames = e["frame"].get<int>();
                break;
            }
        }
        const auto& run = bot["runs"][static_cast<std::size_t>(i)];
        EXPECT_EQ(run["seed"], 1 + i);
        EXPECT_GT(run["frames"].get<int>(), 2 * blindFrames) << "seed " << seed;
        EXPECT_GT(run["taps"].get<int>(), 0);
    }
}

TEST_F(BotTest, TheSameSeedGivesTheSameReport) {
    const std::string a = ReadFile(BotReport("--seed 4 --runs 1 --frames 300", "a.json"));
    const std::string b = ReadFile(BotReport("--seed 4 --runs 1 --frames 300", "b.json"));
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
}

// Every run line has its facts, a dead run names a known cause, and the summary is the
// sum of the lines; every run starts at the level asked for.
TEST_F(BotTest, TheSeriesReportAddsUpOverItsRuns) {
    const auto report = ReadJson(BotReport("--seed 7 --runs 3 --start-level 2", "s.json", 150));
    EXPECT_EQ(report["game"], "bot");
    EXPECT_EQ(report["start_level"], 2);
    const auto& summary = report["summary"];
    int survived = 0, levelUps = 0;
    std::map<std::string, int> deaths;
    double frames = 0;
    for (std::size_t i = 0; i < report["runs"].size(); ++i) {
        const auto& run = report["runs"][i];
        EXPECT_EQ(run["seed"], 7 + static_cast<int>(i));
        EXPECT_EQ(run["start_level"], 2);
        EXPECT_EQ(run["end_level"].get<int>(), 2 + run["levels_reached"].get<int>());
        EXPECT_GE(run["frames"].get<int>(), 1);
        EXPECT_LE(run["frames"].get<int>(), 150);
        const std::string cause = run["death_cause"];
        if (cause == "none") {
            ++survived;
            EXPECT_EQ(run["frames"], 150) << "a run that did not die plays its whole budget";
        } else {
            EXPECT_TRUE(cause == "outside_view" || cause == "block" || cause == "obstacle") << cause;
            ++deaths[cause];
        }
        levelUps += run["levels_reached"].get<int>();
        frames += run["frames"].get<int>();
    }
    EXPECT_EQ(summary["runs"], 3);
    EXPECT_EQ(summary["survived"], survived);
    for (const char* cause : {"outside_view", "block", "obstacle"}) {
        EXPECT_EQ(summary[std::string("deaths_") + cause], deaths[cause]) << cause;
    }
    EXPECT_EQ(summary["level_ups"], levelUps);
    EXPECT_NEAR(summary["average_frames"].get<double>(), frames / 3.0, 1e-3);
}

// A blundering bot dies; with --games it plays on after each game over, and the run ends
// at the last one. Offline there is no ad to show, so nothing waits for one.
TEST_F(BotTest, ABlunderingBotPlaysThroughItsGameOvers) {
    const auto report = ReadJson(BotReport("--seed 3 --runs 2 --games 3 --bot-blunders 120", "g.json", 30000));
    EXPECT_EQ(report["games"], 3);
    for (const auto& run : report["runs"]) {
        EXPECT_EQ(run["game_overs"], 3) << run.dump();
        EXPECT_LT(run["frames"].get<int>(), 30000) << "the run ends at its third game over";
        EXPECT_EQ(run["revives"], 0);
        EXPECT_EQ(run["interstitials"], 0);
    }
    EXPECT_EQ(report["summary"]["game_overs"], 6);
}

// Level 1 asks for 45 segments in at least 18 s; the bot gathers them, crosses the
// finish line and presses on through the level-up popup within a minute (its many
// perfect transitions spend some of it in slow motion).
TEST_F(BotTest, ReachesALevelUp) {
    const std::string file = dir.File("up.json");
    ASSERT_EQ(RunGame("--bot --frames 3600 --seed 1 --runs 1 --report " + file).exitCode, 0);
    const auto report = ReadJson(file);
    EXPECT_EQ(report["summary"]["runs_with_level_up"], 1) << report.dump();
    EXPECT_EQ(report["runs"][0]["end_level"], 1);
}

// A two-row table of the shipped first level: one line per row, shares within range.
TEST_F(BotTest, TheLevelCheckPrintsOneRowPerLevel) {
    const std::string source = std::string(PELMORA_SOURCE_DIR) + "/assets/";
    const std::string levels = ReadFile(source + "levels.json");
    auto table = nlohmann::json::parse(levels);
    ASSERT_GE(table["levels"].size(), 2u);
    table["levels"] = nlohmann::json::array({table["levels"][0], table["levels"][1]});
    TempDir assets;
    assets.Write("scene.json", ReadFile(source + "scene.json"));
    assets.Write("levels.json", table.dump());
    assets.Write("skins.json", ReadFile(source + "skins.json"));
    const Result r = RunGame("--level-check 1 --frames 120 --seed 1", "PELMORA_ASSETS=" + assets.path() + " 2>/dev/null");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::string> rows;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("| ", 0) == 0) rows.push_back(line);
    }
    ASSERT_EQ(rows.size(), 3u) << r.out;  // the heading and two levels
    EXPECT_NE(rows[0].find("passed/attempts"), std::string::npos);
    EXPECT_EQ(rows[1].rfind("| 1 | ", 0), 0u) << rows[1];
    EXPECT_EQ(rows[2].rfind("| 2 | ", 0), 0u) << rows[2];
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_NE(rows[i].find("/1 |"), std::string::npos) << rows[i];
}

struct ParseCase {
    const char* name;
    std::vector<const char*> args;
    const char* error;  // nullptr: parses
};

TEST(BotCommandLineTest, BotOptionsParseOrFailWithAMessage) {
    const ParseCase cases[] = {
        {"bot alone", {"--bot"}, nullptr},
        {"runs and start level", {"--bot", "--runs", "5", "--start-level", "3", "--frames", "100"}, nullptr},
        {"start level with scripted input", {"--headless", "--start-level", "0"}, nullptr},
        {"level check", {"--level-check", "4"}, nullptr},
        {"runs without the bot", {"--headless", "--runs", "2"}, "--runs belongs to --bot"},
        {"no runs", {"--bot", "--runs", "0"}, "--runs needs a whole number from 1 up"},
        {"runs not a number", {"--bot", "--runs", "many"}, "got 'many'"},
        {"negative level", {"--bot", "--start-level", "-1"}, "--start-level needs a whole number from 0 up"},
        {"start level in the window", {"--start-level", "2"}, "--start-level belongs to --headless or --bot"},
        {"bot with a script", {"--bot", "--input", "taps.json"}, "--bot plays by itself"},
        {"level check with runs", {"--level-check", "2", "--runs", "3"}, "--level-check plays every level itself"},
        {"level check with a start", {"--level-check", "2", "--start-level", "1"}, "--level-check plays every level itself"},
        {"level check without attempts", {"--level-check", "0"}, "--level-check needs a whole number from 1 up"},
        {"level check missing its value", {"--level-check"}, "--level-check needs a value"},
        {"watched bot with runs", {"--bot", "--screenshot", "s.png", "--runs", "2"}, "renders one run"},
        {"games and blunders", {"--bot", "--games", "3", "--bot-blunders", "30"}, nullptr},
        {"games without the bot", {"--headless", "--games", "2"}, "--games belongs to --bot"},
        {"no games", {"--bot", "--games", "0"}, "--games needs a whole number from 1 up"},
        {"games in the level check", {"--level-check", "2", "--games", "2"}, "--games belongs to a headless --bot series"},
        {"games for a watched bot", {"--bot", "--window", "--games", "2"}, "--games belongs to a headless --bot series"},
        {"blunders without the bot", {"--headless", "--bot-blunders", "5"}, "--bot-blunders belongs to --bot"},
        {"too many blunders", {"--bot", "--bot-blunders", "601"}, "from 0 to 600"},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv{"pelmora"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        CommandLine cl;
        std::string error;
        const bool ok = CommandLine::Parse(static_cast<int>(argv.size()), argv.data(), cl, error);
        if (!c.error) {
            EXPECT_TRUE(ok) << c.name << ": " << error;
            EXPECT_TRUE(cl.headless) << c.name;
            continue;
        }
        EXPECT_FALSE(ok) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

TEST(BotCommandLineTest, BotOptionsLandInTheirFields) {
    const char* argv[] = {"pelmora", "--bot", "--runs", "5", "--start-level", "3", "--seed", "9"};
    CommandLine cl;
    std::string error;
    ASSERT_TRUE(CommandLine::Parse(8, argv, cl, error)) << error;
    EXPECT_TRUE(cl.bot);
    EXPECT_EQ(cl.runs, 5);
    EXPECT_EQ(cl.startLevel, 3);
    EXPECT_EQ(cl.levelCheck, 0);
    EXPECT_FALSE(cl.framesGiven);

    const char* check[] = {"pelmora", "--level-check", "4", "--frames", "100"};
    CommandLine lc;
    ASSERT_TRUE(CommandLine::Parse(5, check, lc, error)) << error;
    EXPECT_TRUE(lc.bot);
    EXPECT_EQ(lc.levelCheck, 4);
    EXPECT_TRUE(lc.framesGiven);
    EXPECT_EQ(lc.frames, 100);

    // A watched bot plays the rendered run, not a headless one.
    const char* watched[] = {"pelmora", "--bot", "--screenshot", "s.png", "--start-level", "2"};
    CommandLine wc;
    ASSERT_TRUE(CommandLine::Parse(6, watched, wc, error)) << error;
    EXPECT_TRUE(wc.bot);
    EXPECT_FALSE(wc.headless);
    EXPECT_EQ(wc.startLevel, 2);
}

}  // namespace
