// The app-level statistics as the real binary sends them: a headless run with build
// settings pointing at a local server reports its start, the first install and its end.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "support/GameProcess.h"
#include "support/StatisticsSink.h"
#include "support/TempDir.h"

namespace {

// Sorted: events sent in one frame may arrive in any order.
std::vector<std::string> AppEvents(const StatisticsSink& sink) {
    std::vector<std::string> out;
    for (const std::string& a : sink.actions()) {
        if (a == "app_open" || a == "new_install" || a == "use_time") out.push_back(a);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(AppStatisticsRunTest, HeadlessRunsSendAppOpenNewInstallOnceAndUseTimeAtTheEnd) {
    StatisticsSink sink;
    ASSERT_GT(sink.port, 0);
    TempDir dir;
    const std::string args = "--headless --frames 30 --seed 1 --report " + dir.File("r.json") + " --data-dir " +
                             dir.File("data") + " --config " + sink.WriteConfig(dir);

    const GameProcessResult first = RunGame(args);
    ASSERT_EQ(first.exitCode, 0) << first.out;
    EXPECT_EQ(AppEvents(sink), (std::vector<std::string>{"app_open", "new_install", "use_time"})) << first.out;

    sink.Clear();
    const GameProcessResult second = RunGame(args);
    ASSERT_EQ(second.exitCode, 0) << second.out;
    EXPECT_EQ(AppEvents(sink), (std::vector<std::string>{"app_open", "use_time"})) << "the install was sent already";
}

}  // namespace
