// Drives the real binary headless and reads its report.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "flow/LevelManager.h"
#include "support/GameProcess.h"
#include "support/TempDir.h"

namespace {

using GameRun = GameProcessResult;

class HeadlessRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.Write("taps.json",
                  R"({"events": [{"frame": 30, "type": "tap"}, {"frame": 75, "type": "tap"},)"
                  R"( {"time": 2.0, "type": "key", "key": "A"}, {"frame": 200, "type": "tap"}]})");
    }
    std::string Args(const std::string& seed, const std::string& report) {
        return "--headless --frames 400 --seed " + seed + " --input " + dir.File("taps.json") + " --report " + report;
    }
    TempDir dir;
};

TEST_F(HeadlessRunTest, SameSeedAndInputGiveTheSameReportByteForByte) {
    ASSERT_EQ(RunGame(Args("7", dir.File("a.json"))).exitCode, 0);
    ASSERT_EQ(RunGame(Args("7", dir.File("b.json"))).exitCode, 0);
    const std::string a = ReadFile(dir.File("a.json"));
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, ReadFile(dir.File("b.json")));
}

nlohmann::json Report(const std::string& path) {
    auto report = nlohmann::json::parse(ReadFile(path), nullptr, false);
    EXPECT_FALSE(report.is_discarded()) << ReadFile(path);
    return report;
}

std::vector<nlohmann::json> EventsOf(const nlohmann::json& report, const char* kind) {
    std::vector<nlohmann::json> out;
    for (const auto& e : report["events"]) {
        if (e["kind"] == kind) out.push_back(e);
    }
    return out;
}

// The first tap starts the run and is the first lane change; every later tap or A press
// swings the head to the other lane. The body follows the live count the blocks and
// pick-ups leave.
TEST_F(HeadlessRunTest, TapsStartTheRunAndSwingTheHead) {
    ASSERT_EQ(RunGame(Args("7", dir.File("r.json"))).exitCode, 0);
    const auto report = Report(dir.File("r.json"));
    EXPECT_EQ(report["frames"], 400);
    EXPECT_EQ(report["seed"], 7);
    const auto states = EventsOf(report, "state");
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states[0]["state"], "idle");
    EXPECT_EQ(states[1]["state"], "in_game");
    EXPECT_GE(states[1]["frame"].get<int>(), 30);
    const auto lanes = EventsOf(report, "lane_change");
    ASSERT_GE(lanes.size(), 2u);
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        // Starting on the lane at -2, the changes alternate between the lanes.
        EXPECT_EQ(lanes[i]["to_left"], i % 2 == 0) << i;
        EXPECT_NEAR(lanes[i]["from_x"].get<double>(), i % 2 == 0 ? -2.0 : 2.0, 1e-6) << i;
    }
    const auto& summary = report["summary"];
    EXPECT_EQ(summary["lane_changes"], static_cast<int>(lanes.size()));
    const auto counts = EventsOf(report, "live_count");
    const int live = counts.empty() ? 4 : counts.back()["count"].get<int>();
    EXPECT_EQ(summary["live_count"], live);
    // A death hides the body and leaves the chain as it was.
    if (summary["state"] == "in_game") {
        EXPECT_EQ(summary["body_segments"], std::clamp(live - 1, 0, 30));
    }
    if (summary["state"] == "game_over") {
        EXPECT_EQ(EventsOf(report, "request_game_over").size(), 1u);
    }
    // Scaled time: perfect transitions slow it down for a moment.
    EXPECT_GT(summary["time"].get<double>(), 0.0);
    EXPECT_LE(summary["time"].get<double>(), 400.0 / 60.0 + 1e-3);
}

// A snake that only runs straight falls behind the camera, leaves the view and asks for
// game over once; the run ends and the head is parked below the holder again.
TEST_F(HeadlessRunTest, ASnakeThatOnlyRunsStraightLeavesTheViewAndTheRunEnds) {
    // On a first run the head's first lag brings up the camera-edge hint, which freezes
    // the game until a tap; that tap only dismisses it.
    dir.Write("start.json", R"({"events": [{"frame": 10, "type": "tap"}, {"frame": 700, "type": "tap"}]})");
    ASSERT_EQ(RunGame("--headless --frames 1800 --seed 1 --input " + dir.File("start.json") + " --report " +
                      dir.File("s.json"))
                  .exitCode,
              0);
    const auto report = Report(dir.File("s.json"));
    const auto hints = EventsOf(report, "hint");
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(hints[0]["hint"], "camera_out_view");
    const auto requests = EventsOf(report, "request_game_over");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_GT(requests[0]["frame"].get<int>(), 700) << "frozen until the dismissing tap";
    EXPECT_EQ(requests[0]["outside_view"], true);
    EXPECT_LT(requests[0]["head_y"].get<double>(), requests[0]["holder_y"].get<double>() - 10.0);
    const auto& summary = report["summary"];
    EXPECT_EQ(summary["state"], "game_over");
    EXPECT_EQ(summary["game_over_requests"], 1);
    EXPECT_NEAR(summary["head_y"].get<double>(), summary["holder_y"].get<double>() - 3.0, 0.2);
}

// The level index comes from the store: INT_MAX there was a signed overflow in the level
// numbers (index + 1), which this sanitized build stops on.
TEST_F(HeadlessRunTest, AStoredLevelIndexOfIntMaxPlaysTheLastRowWithoutOverflow) {
    const GameRun r = RunGame("--headless --frames 120 --seed 3 --start-level 2147483647 --input " + dir.File("taps.json") +
                              " --report " + dir.File("max.json"));
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("stored level index 2147483647 is beyond"), std::string::npos) << r.out;
    const auto summary = Report(dir.File("max.json"))["summary"];
    EXPECT_EQ(summary["start_level"], LevelManager::MAX_LEVEL_INDEX);
    EXPECT_EQ(summary["state"], "in_game");
}

struct BadCase {
    const char* name;
    std::string args;
    const char* message;
};

TEST_F(HeadlessRunTest, BadCommandLinesAndInputFilesFailWithAMessage) {
    dir.Write("broken.json", "{\"events\": [");
    dir.Write("badkey.json", R"({"events": [{"frame": 1, "type": "key", "key": "Q"}]})");
    dir.Write("overflow.json", R"({"events": [{"frame": 1, "type": "tap"}, {"frame": 1e999, "type": "tap"}]})");
    dir.Write("bigframe.json", R"({"events": [{"frame": 1e12, "type": "tap"}]})");
    dir.Write("settings.json", R"({"statisticsHost": "127.0.0.1:8787", "desKey": 1e999})");
    const BadCase cases[] = {
        {"unknown option", "--headless --fly", "unknown option '--fly'"},
        {"frames not a number", "--headless --frames ten", "--frames"},
        {"missing value", "--headless --seed", "--seed needs a value"},
        {"missing input file", "--headless --input " + dir.File("none.json"), "none.json"},
        {"input not JSON", "--headless --input " + dir.File("broken.json"), "broken.json"},
        {"unknown key", "--headless --input " + dir.File("badkey.json"), "events[0].\"key\""},
        // A number too large for a double used to abort the game with an uncaught exception.
        {"number overflow in input", "--headless --input " + dir.File("overflow.json"), "events[1].frame"},
        {"frame beyond an int", "--headless --input " + dir.File("bigframe.json"), "events[0].\"frame\""},
        {"number overflow in settings", "--headless --config " + dir.File("settings.json"), "settings.json: not valid JSON"},
    };
    for (const auto& c : cases) {
        const GameRun r = RunGame(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.name;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.name << ": " << r.out;
    }
}

// The shipped file with its first copy of a piece replaced; the test fails if the piece is gone.
std::string Edited(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "assets/scene.json no longer has " << from;
    return at == std::string::npos ? text : std::string(text).replace(at, from.size(), to);
}

TEST(HeadlessDataFileTest, BadDataFilesNameTheFileAndTheFieldAndStopTheGame) {
    const std::string good = ReadFile(std::string(PELMORA_SOURCE_DIR) + "/assets/scene.json");
    const std::string levels = ReadFile(std::string(PELMORA_SOURCE_DIR) + "/assets/levels.json");
    ASSERT_FALSE(good.empty());
    ASSERT_FALSE(levels.empty());
    struct DataCase {
        const char* name;
        std::optional<std::string> text;  // none: no file at all
        std::vector<std::string> expected;
        std::optional<std::string> levelsText = std::nullopt;  // none: the shipped table
    };
    const DataCase cases[] = {
        {"missing file", std::nullopt, {"scene.json"}},
        {"not JSON", std::string("{\"camera\": "), {"scene.json", "line"}},
        {"missing field", Edited(good, "\"killTime\": 6.0,", ""), {"scene.json", "'camera.killTime'", "missing"}},
        {"wrong type", Edited(good, "\"transitionPeriod\": 0.3", "\"transitionPeriod\": \"fast\""),
         {"scene.json", "'player.transitionPeriod'"}},
        {"bad curve", Edited(good, "\"time\": 1.0", "\"time\": \"late\""), {"scene.json", "camera.speedCurveWhenPlayerIsToLose"}},
        {"lanes on one side", Edited(good, "\"rightPosition\": -2.0", "\"rightPosition\": 1.0"),
         {"scene.json", "'player.leftPosition'", "leftPosition >= 0 > rightPosition"}},
        {"every problem at once",
         Edited(Edited(good, "\"maxBodyCount\": 30", "\"maxBodyCount\": 0"), "\"holderZ\": -20.0", "\"holderZ\": 5.0"),
         {"2 problems", "'body.maxBodyCount'", "'camera.holderZ'"}},
        {"level table without rows", good, {"levels.json"}, std::string("{\"levels\": []}")},
        {"number overflow", Edited(good, "\"killTime\": ", "\"killTime\": 1e999, \"was\": "), {"scene.json", "'camera.killTime'"}},
        {"integer beyond an int", Edited(good, "\"maxBodyCount\": ", "\"maxBodyCount\": 1e12, \"was\": "),
         {"scene.json", "'body.maxBodyCount'", "32-bit"}},
        {"level table number overflow", good, {"levels.json", "'levels[0].targetHpForLevelUp'"},
         Edited(levels, "\"targetHpForLevelUp\": ", "\"targetHpForLevelUp\": -1e999, \"was\": ")},
        {"level table integer beyond an int", good, {"levels.json", "'levels[0].targetHpForLevelUp'", "32-bit"},
         Edited(levels, "\"targetHpForLevelUp\": ", "\"targetHpForLevelUp\": 1e12, \"was\": ")},
    };
    for (const auto& c : cases) {
        TempDir assets;
        if (c.text) assets.Write("scene.json", *c.text);
        assets.Write("levels.json", c.levelsText ? *c.levelsText : levels);
        assets.Write("skins.json", ReadFile(std::string(PELMORA_SOURCE_DIR) + "/assets/skins.json"));
        const GameRun r = RunGame("--headless --frames 10", "PELMORA_ASSETS=" + assets.path());
        EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.out;
        for (const auto& piece : c.expected) {
            EXPECT_NE(r.out.find(piece), std::string::npos) << c.name << ": expected " << piece << " in: " << r.out;
        }
    }
}

}  // namespace
