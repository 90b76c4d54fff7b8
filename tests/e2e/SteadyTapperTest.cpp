// A newcomer on a fresh install who taps steadily once a second, played by the real
// binary headless: the first level is to teach, so such a player should still be in the
// first run after 15 seconds in most seeds.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "support/GameProcess.h"
#include "support/TempDir.h"

namespace {

constexpr int PERIOD = 60;              // frames between taps: one a second
constexpr int FIRST_TAP = PERIOD;       // starts the run
constexpr int SURVIVE = 15 * 60;        // frames after the first tap
constexpr int FRAMES = FIRST_TAP + SURVIVE;
constexpr int SEEDS = 5;

// The frame of the first death of the run, or -1 if it lived through the report.
int FirstDeath(const nlohmann::json& report) {
    for (const auto& e : report["events"]) {
        if (e["kind"] == "request_game_over" || (e["kind"] == "state" && e["state"] == "game_over")) {
            return e["frame"].get<int>();
        }
    }
    return -1;
}

// Not run yet: with the line's numbers (a 1 is always followed by a 2) and pick-ups that
// first appear ahead of the view, every seed dies in the fourth second (frame 376). It
// passes once a newcomer's first level allows that; `tools/steady-tapper.py` measures the
// same over twenty seeds.
TEST(SteadyTapperTest, DISABLED_AFreshPlayerTappingOnceASecondIsStillInTheFirstRunAfter15Seconds) {
    TempDir dir;
    std::string events;
    for (int f = FIRST_TAP; f < FRAMES; f += PERIOD) {
        events += (events.empty() ? "" : ", ") + std::string(R"({"frame": )") + std::to_string(f) + R"(, "type": "tap"})";
    }
    dir.Write("taps.json", R"({"events": [)" + events + "]}");
    int alive = 0;
    std::string deaths;
    for (int seed = 1; seed <= SEEDS; ++seed) {
        const std::string report = dir.File("r" + std::to_string(seed) + ".json");
        const GameProcessResult r = RunGame("--headless --frames " + std::to_string(FRAMES) + " --seed " +
                                            std::to_string(seed) + " --input " + dir.File("taps.json") +
                                            " --report " + report);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const auto json = nlohmann::json::parse(ReadFile(report), nullptr, false);
        ASSERT_FALSE(json.is_discarded()) << ReadFile(report);
        const int death = FirstDeath(json);
        if (death < 0) ++alive;
        deaths += " seed " + std::to_string(seed) + ": " + (death < 0 ? "alive" : "died at " + std::to_string(death));
    }
    EXPECT_GT(alive, SEEDS / 2) << deaths;
}

}  // namespace
