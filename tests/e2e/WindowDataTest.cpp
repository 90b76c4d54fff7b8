// The window build as a player meets it, on SDL's offscreen driver: what a run stores
// survives a close and a relaunch, and a close by signal goes through the quit hooks.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/GameProcess.h"
#include "support/StatisticsSink.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The game binary as a child whose pid the test holds, its output in a file.
class WindowProcess {
public:
    bool Start(const std::string& args, const std::string& logFile) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        const std::string cmd = "exec '" + std::string(PELMORA_BINARY) + "' " + args + " >'" + logFile + "' 2>&1";
        const char* argv[] = {"/bin/sh", "-c", cmd.c_str(), nullptr};
        _log = logFile;
        return posix_spawn(&_pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) == 0;
    }
    // The exit code; -1 when it had not ended in time (it is killed then) or died of a signal.
    int Wait(std::chrono::milliseconds limit = 15s) {
        const auto until = Clock::now() + limit;
        int status = 0;
        while (waitpid(_pid, &status, WNOHANG) == 0) {
            if (Clock::now() > until) {
                kill(_pid, SIGKILL);
                waitpid(_pid, &status, 0);
                _pid = -1;
                return -1;
            }
            std::this_thread::sleep_for(20ms);
        }
        _pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void Signal(int sig) const { kill(_pid, sig); }
    std::string Output() const { return ReadFile(_log); }
    ~WindowProcess() {
        if (_pid > 0) Wait(1ms);
    }

private:
    pid_t _pid = -1;
    std::string _log;
};

// A stored int read from another connection while the game runs; none when absent.
std::optional<long long> StoredInt(const std::string& db, const char* key) {
    sqlite3* conn = nullptr;
    std::optional<long long> out;
    if (sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(conn, 200);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(conn, "SELECT value FROM settings WHERE key = ?1", -1, &stmt, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, key, -1, SQLITE_STATIC);
            if (sqlite3_step(stmt) == SQLITE_ROW) out = sqlite3_column_int64(stmt, 0);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(conn);
    return out;
}

// Polls the store until done says so or the time is up.
template <typename Done>
bool PollStore(Done done, std::chrono::milliseconds limit) {
    for (const auto until = Clock::now() + limit; Clock::now() < until; std::this_thread::sleep_for(50ms)) {
        if (done()) return true;
    }
    return false;
}

nlohmann::json Summary(const std::string& reportFile) {
    const auto report = nlohmann::json::parse(ReadFile(reportFile), nullptr, false);
    if (report.is_discarded() || !report.contains("summary")) return nlohmann::json::object();
    return report["summary"];
}

class WindowDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(sink.port, 0);
        config = sink.WriteConfig(dir);
    }
    std::string Args(const std::string& extra) const {
        return "--data-dir '" + dir.File("data") + "' --config '" + config + "' --seed 3 " + extra;
    }
    std::string Db() const { return dir.File("data/settings.db"); }

    StatisticsSink sink;
    TempDir dir;
    std::string config;
};

// The watched bot plays until it has scored and seen the first hint; SIGTERM closes the
// game, which saves and reports as a close does. The relaunched window finds it all.
TEST_F(WindowDataTest, BestScoreAndHintsSurviveACloseBySignalAndARelaunch) {
    WindowProcess first;
    ASSERT_TRUE(first.Start(Args("--window --bot --report '" + dir.File("first.json") + "'"), dir.File("first.log")));
    const auto hintSeen = [&] {
        for (const char* key : {"hit_block_guide", "eat_ball_guide", "camera_out_view_guide"}) {
            if (StoredInt(Db(), key) == 1) return true;
        }
        return false;
    };
    const bool played = PollStore([&] { return StoredInt(Db(), "SessionBestScore").value_or(0) > 0 && hintSeen(); }, 30s);
    first.Signal(SIGTERM);
    ASSERT_EQ(first.Wait(), 0) << first.Output();
    ASSERT_TRUE(played) << "the bot did not both score and see a hint\n" << first.Output();

    const auto before = Summary(dir.File("first.json"));
    ASSERT_TRUE(before.contains("best_score")) << ReadFile(dir.File("first.json"));
    EXPECT_GT(before["best_score"].get<int>(), 0);
    EXPECT_EQ(before["best_score"], StoredInt(Db(), "SessionBestScore").value_or(-1));
    EXPECT_FALSE(before["hints_seen"].empty());
    EXPECT_EQ(sink.Count("use_time"), 1) << "the quit hooks ran on SIGTERM";

    const GameProcessResult second = RunGame(Args("--frames 2 --report '" + dir.File("second.json") + "'"),
                                             "SDL_VIDEODRIVER=offscreen");
    ASSERT_EQ(second.exitCode, 0) << second.out;
    const auto after = Summary(dir.File("second.json"));
    EXPECT_EQ(after["best_score"], before["best_score"]);
    EXPECT_EQ(after["hints_seen"], before["hints_seen"]);
    EXPECT_EQ(after["start_level"], before["end_level"]);
    EXPECT_EQ(sink.Count("app_open"), 2);
    EXPECT_EQ(sink.Count("new_install"), 1) << "a relaunch is no new install";
    EXPECT_EQ(sink.Count("use_time"), 2);
}

// Ctrl-C ends the window as cleanly as SIGTERM and the close button do.
TEST_F(WindowDataTest, InterruptEndsThroughTheQuitHooks) {
    WindowProcess game;
    ASSERT_TRUE(game.Start(Args("--report '" + dir.File("r.json") + "'"), dir.File("r.log")));
    // The install is stored once the scene's first frame has run.
    const bool started = PollStore([&] { return StoredInt(Db(), "key_app_new_install") == 1; }, 20s);
    game.Signal(SIGINT);
    ASSERT_EQ(game.Wait(), 0) << game.Output();
    ASSERT_TRUE(started) << game.Output();
    const auto report = nlohmann::json::parse(ReadFile(dir.File("r.json")), nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << game.Output();
    EXPECT_GT(report.value("frames", 0), 0);
    EXPECT_EQ(report["summary"].value("state", ""), "idle");
    EXPECT_EQ(sink.Count("use_time"), 1) << game.Output();
}

TEST(WindowDataFolderTest, AFolderThatCannotBeHadIsAClearErrorBeforeAnyWindow) {
    TempDir dir;
    dir.Write("plainfile", "x");
    struct Case {
        std::string args, env, named;
    };
    const Case cases[] = {
        {"--data-dir '" + dir.File("plainfile/pelmora") + "'", "", "plainfile/pelmora"},
        {"", "HOME= XDG_DATA_HOME=", "neither XDG_DATA_HOME nor HOME"},
    };
    for (const Case& c : cases) {
        const GameProcessResult r = RunGame(c.args, "SDL_VIDEODRIVER=offscreen " + c.env);
        EXPECT_EQ(r.exitCode, 2) << r.out;
        EXPECT_NE(r.out.find("cannot keep the game's data"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.named), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Window:"), std::string::npos) << "no window was opened";
    }
}

}  // namespace
