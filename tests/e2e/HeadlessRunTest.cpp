// Drives the real binary headless and reads its report.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace {

struct GameRun {
    int exitCode = -1;
    std::string out;
};

GameRun RunGame(const std::string& args, const std::string& env = "") {
    GameRun r;
    const std::string cmd = env + " " + std::string(PELMORA_BINARY) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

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
    ASSERT_EQ(RunGame(Args("8", dir.File("c.json"))).exitCode, 0);
    const std::string a = ReadFile(dir.File("a.json"));
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, ReadFile(dir.File("b.json")));
    EXPECT_NE(a, ReadFile(dir.File("c.json"))) << "another seed places the pick-ups elsewhere";
}

TEST_F(HeadlessRunTest, ReportTellsWhatHappened) {
    ASSERT_EQ(RunGame(Args("7", dir.File("r.json"))).exitCode, 0);
    const auto report = nlohmann::json::parse(ReadFile(dir.File("r.json")), nullptr, false);
    ASSERT_FALSE(report.is_discarded());
    EXPECT_EQ(report["frames"], 400);
    EXPECT_EQ(report["seed"], 7);
    const auto& summary = report["summary"];
    EXPECT_EQ(summary["lane_changes"], 4) << "three taps and one key press";
    EXPECT_GT(summary["spawned"].get<int>(), 0);
    int laneEvents = 0, collects = 0;
    for (const auto& e : report["events"]) {
        if (e["kind"] == "lane_change") ++laneEvents;
        if (e["kind"] == "collect") ++collects;
    }
    EXPECT_EQ(laneEvents, 4);
    EXPECT_EQ(summary["collected"].get<int>() > 0, collects > 0);
    EXPECT_NEAR(summary["time"].get<double>(), 400.0 / 60.0, 1e-3);
}

struct BadCase {
    const char* name;
    std::string args;
    const char* message;
};

TEST_F(HeadlessRunTest, BadCommandLinesAndInputFilesFailWithAMessage) {
    dir.Write("broken.json", "{\"events\": [");
    dir.Write("badkey.json", R"({"events": [{"frame": 1, "type": "key", "key": "Q"}]})");
    const BadCase cases[] = {
        {"unknown option", "--headless --fly", "unknown option '--fly'"},
        {"frames not a number", "--headless --frames ten", "--frames"},
        {"missing value", "--headless --seed", "--seed needs a value"},
        {"missing input file", "--headless --input " + dir.File("none.json"), "none.json"},
        {"input not JSON", "--headless --input " + dir.File("broken.json"), "broken.json"},
        {"unknown key", "--headless --input " + dir.File("badkey.json"), "events[0].\"key\""},
    };
    for (const auto& c : cases) {
        const GameRun r = RunGame(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.name;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.name << ": " << r.out;
    }
}

// The shipped file with one piece of it replaced; the test fails if the piece is gone.
std::string Edited(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "assets/demo.json no longer has " << from;
    return at == std::string::npos ? text : std::string(text).replace(at, from.size(), to);
}

TEST(HeadlessDataFileTest, BadDataFilesNameTheFileAndTheFieldAndStopTheGame) {
    const std::string good = ReadFile(std::string(PELMORA_SOURCE_DIR) + "/assets/demo.json");
    ASSERT_FALSE(good.empty());
    struct DataCase {
        const char* name;
        std::optional<std::string> text;  // none: no file at all
        std::vector<std::string> expected;
    };
    const DataCase cases[] = {
        {"missing file", std::nullopt, {"demo.json"}},
        {"not JSON", std::string("{\"runner\": "), {"demo.json", "line"}},
        {"missing field", Edited(good, "\"swingSeconds\": 0.3,", ""), {"demo.json", "'runner.swingSeconds'", "missing"}},
        {"wrong type", Edited(good, "\"speed\": 4.0", "\"speed\": \"fast\""), {"demo.json", "'runner.speed'"}},
        {"bad curve", Edited(good, "\"time\": 3.0", "\"time\": \"late\""), {"demo.json", "runner.speedOverTime"}},
        {"every problem at once",
         Edited(Edited(good, "\"period\": 0.5", "\"period\": true"), "\"radius\": 0.5", "\"radius\": []"),
         {"2 problems", "'pickups.period'", "'runner.radius'"}},
    };
    for (const auto& c : cases) {
        TempDir assets;
        if (c.text) assets.Write("demo.json", *c.text);
        const GameRun r = RunGame("--headless --frames 10", "PELMORA_ASSETS=" + assets.path());
        EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.out;
        for (const auto& piece : c.expected) {
            EXPECT_NE(r.out.find(piece), std::string::npos) << c.name << ": expected " << piece << " in: " << r.out;
        }
    }
}

}  // namespace
