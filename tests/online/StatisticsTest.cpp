#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "flow/GameConfig.h"
#include "online/AdEnv.h"
#include "online/AppEnv.h"
#include "online/AppInfoUtil.h"
#include "online/BuildSettings.h"
#include "online/DeviceInfoUtil.h"
#include "online/HttpServer.h"
#include "online/InitStatistic.h"
#include "online/MainFuncEnv.h"
#include "online/StatisticsManager.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SettingsStore.h"
#include "support/TempDir.h"

namespace {

#define STATS_TEST_STR_(x) #x
#define STATS_TEST_STR(x) STATS_TEST_STR_(x)

// A statistics server on loopback that keeps every request it gets.
class CapturingServer {
public:
    struct Hit {
        std::string path;
        std::string target;  // path and query as sent
        std::multimap<std::string, std::string> params;
    };

    CapturingServer() {
        _server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(_mutex);
            _hits.push_back({req.path, req.target, {req.params.begin(), req.params.end()}});
            res.set_content("ok", "text/plain");
        });
        // One request per connection, so that stop() never waits out a kept-alive one.
        _server.set_keep_alive_max_count(1);
        port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        for (int i = 0; i < 500 && !_server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~CapturingServer() {
        _server.stop();
        _thread.join();
    }
    std::vector<Hit> hits() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _hits;
    }

    int port = -1;

private:
    httplib::Server _server;
    std::thread _thread;
    mutable std::mutex _mutex;
    std::vector<Hit> _hits;
};

// One run of the game: a scene with a channel and, on request, InitStatistic, with the
// device facts and the statistics host pointed at fixed values.
class StatisticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        ASSERT_GT(server.port, 0);
        dir.Write("os-release", "VERSION_ID=\"9\"\n");
        dir.Write("vendor", "Google\n");
        dir.Write("product", "Pixel 3/XL\n");
        DeviceFactSources s;
        s.getEnv = [](const char* name) { return std::string(name) == "LANG" ? "en_US.UTF-8" : ""; };
        s.osReleaseFiles = {dir.File("os-release")};
        s.vendorFile = dir.File("vendor");
        s.productFile = dir.File("product");
        s.machineIdFile = dir.Write("machine-id", "00112233445566778899aabbccddeeff\n");
        s.dataFolder = dir.File("data");
        DeviceInfoUtil::SetSources(s);
        AppInfoUtil::ClearCache();

        BuildSettings settings;
        settings.statisticsHost = "127.0.0.1:" + std::to_string(server.port);
        BuildSettings::SetCurrent(settings);

        Log::SetSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex);
            log.push_back(line);
        });
        NewRun();
    }
    void TearDown() override {
        scene.reset();
        Log::SetSink(nullptr);
        BuildSettings::SetCurrent(BuildSettings{});
        DeviceInfoUtil::ResetSources();
        AppInfoUtil::ClearCache();
    }

    void NewRun(bool withInitStatistic = false) {
        scene.reset();
        scene = std::make_unique<Scene>();
        scene->SetSettingsStore(&store);
        scene->CreateGameObject("Config").AddComponent<GameConfig>().flavor = "google_play";
        if (withInitStatistic) scene->CreateGameObject("Statistics").AddComponent<InitStatistic>();
        scene->Load();
        {
            std::lock_guard<std::mutex> lock(logMutex);
            log.clear();
        }
    }

    // The actions this run handed to the network, in the order Send was called.
    std::vector<std::string> SentActions() {
        std::vector<std::string> actions;
        std::lock_guard<std::mutex> lock(logMutex);
        for (const std::string& line : log) {
            if (line.rfind("StatisticsManager Send: ", 0) != 0) continue;
            const std::size_t at = line.find("&action=");
            actions.push_back(line.substr(at + 8, line.find('&', at + 1) - at - 8));
        }
        return actions;
    }
    std::size_t Answered() {
        std::size_t n = 0;
        std::lock_guard<std::mutex> lock(logMutex);
        for (const std::string& line : log) {
            if (line.rfind("StatisticsManager ", 0) == 0 && line.find(" sent: ") != std::string::npos) ++n;
        }
        return n;
    }
    // Steps frames (with real time passing for the transfers) until every event sent so
    // far has been answered; bounded.
    void StepUntilAnswered() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        do {
            scene->Step(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (Answered() < SentActions().size() && std::chrono::steady_clock::now() < deadline);
        ASSERT_EQ(Answered(), SentActions().size());
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(server.port) + "/pelmora"; }

    CapturingServer server;
    TempDir dir;
    MemorySettingsStore store;
    std::unique_ptr<Scene> scene;
    std::mutex logMutex;
    std::vector<std::string> log;
};

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(StatisticsTest, UrlCarriesTheFactsInTheServersOrder) {
    const std::string url = StatisticsManager::AppendParamToUrl(AppEnv::TYPE, AppEnv::ACTION_APP_OPEN, {});
    EXPECT_EQ(url, Base() + "?mid=" + DeviceInfoUtil::GetDeviceId() +
                       "&type=app_env&action=app_open&appver=" STATS_TEST_STR(PELMORA_BUILD_NUMBER)
                       "&brand=Google&model=Pixel+3%2fXL&channel=google_play&os=9&user_country=US");
    EXPECT_EQ(url.find("&ex"), std::string::npos);
}

TEST_F(StatisticsTest, ExtrasFollowTheCountryAsEx1Ex2Escaped) {
    struct Case {
        std::vector<std::string> ext;
        const char* tail;
    };
    const Case cases[] = {
        {{"3"}, "&user_country=US&ex1=3"},
        {{"True", "Admob Adapter"}, "&user_country=US&ex1=True&ex2=Admob+Adapter"},
        {{"", "x"}, "&user_country=US&ex1=&ex2=x"},
        // A space, a slash and a non-ASCII letter (U+00E9, two UTF-8 bytes).
        {{"a b/c\xc3\xa9"}, "&ex1=a+b%2fc%c3%a9"},
        {{"k=v&w?#%+"}, "&ex1=k%3dv%26w%3f%23%25%2b"},
    };
    for (const Case& c : cases) {
        const std::string url = StatisticsManager::AppendParamToUrl(AdEnv::TYPE, AdEnv::ACTION_REWARD_SHOW, c.ext);
        EXPECT_TRUE(EndsWith(url, c.tail)) << url;
    }

    const std::string example = StatisticsManager::AppendParamToUrl(MainFuncEnv::TYPE, MainFuncEnv::ACTION_GAME_START, {"3"});
    EXPECT_NE(example.find("type=main_func_env&action=game_start"), std::string::npos) << example;
    EXPECT_NE(example.find("model=Pixel+3%2fXL"), std::string::npos) << example;
    EXPECT_TRUE(EndsWith(example, "ex1=3")) << example;
}

TEST_F(StatisticsTest, MissingFactsLeaveEmptyOrUnknownValues) {
    scene->Destroy(*scene->Find("Config"));
    scene->Step(1.0f / 60.0f);
    ASSERT_EQ(GameConfig::THIS, nullptr);
    DeviceFactSources bare;
    bare.getEnv = [](const char*) { return std::string(); };
    bare.osReleaseFiles = {dir.File("none")};
    bare.vendorFile = bare.productFile = dir.File("none");
    bare.dataFolder = dir.File("data");
    DeviceInfoUtil::SetSources(bare);

    const std::string url = StatisticsManager::AppendParamToUrl("t", "a", {});
    EXPECT_NE(url.find("&brand=unknown&model=unknown&channel=&os=unknown&user_country="), std::string::npos) << url;
    EXPECT_TRUE(EndsWith(url, "&user_country=")) << url;
}

TEST_F(StatisticsTest, ServerUriFollowsTheSettingsInForce) {
    EXPECT_EQ(HttpServer::SERVER_URI(), Base());
    BuildSettings other;
    other.statisticsHost = "stats.example:81";
    BuildSettings::SetCurrent(other);
    EXPECT_EQ(HttpServer::SERVER_URI(), "http://stats.example:81/pelmora");
}

TEST_F(StatisticsTest, InstanceLivesOnItsOwnObjectAndIsRemadeAfterItGoes) {
    StatisticsManager& first = StatisticsManager::Instance();
    EXPECT_EQ(&StatisticsManager::Instance(), &first);
    GameObject* host = scene->Find("StatisticsManager");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->GetComponent<StatisticsManager>(), &first);

    scene->Destroy(*host);
    scene->Step(1.0f / 60.0f);
    StatisticsManager& second = StatisticsManager::Instance();
    EXPECT_EQ(scene->Find("StatisticsManager")->GetComponent<StatisticsManager>(), &second);
}

TEST_F(StatisticsTest, SendReachesTheServerWithTheValuesIntact) {
    StatisticsManager::Instance().Send(MainFuncEnv::TYPE, MainFuncEnv::ACTION_CLICK_SOUND, {"False", "a b/c"});
    StepUntilAnswered();
    const auto hits = server.hits();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].path, "/pelmora");
    EXPECT_EQ(hits[0].target, StatisticsManager::AppendParamToUrl(MainFuncEnv::TYPE, MainFuncEnv::ACTION_CLICK_SOUND,
                                                                   {"False", "a b/c"})
                                  .substr(Base().size() - std::string("/pelmora").size()));
    const auto& p = hits[0].params;
    auto value = [&](const char* key) {
        auto it = p.find(key);
        return it == p.end() ? std::string("(absent)") : it->second;
    };
    EXPECT_EQ(value("action"), "click_sound");
    EXPECT_EQ(value("model"), "Pixel 3/XL");
    EXPECT_EQ(value("ex1"), "False");
    EXPECT_EQ(value("ex2"), "a b/c");
    EXPECT_EQ(value("ex3"), "(absent)");
}

TEST_F(StatisticsTest, FirstStartSendsOpenThenInstallAndLaterStartsOnlyOpen) {
    NewRun(true);
    scene->Step(1.0f / 60.0f);
    EXPECT_EQ(SentActions(), (std::vector<std::string>{"app_open", "new_install"}));
    EXPECT_EQ(store.GetInt(InitStatistic::KEY_APP_NEW_INSTALL), 1);
    const std::string startDate = store.GetString(InitStatistic::KEY_APP_START_DATE);
    long long seconds = -1;
    EXPECT_TRUE(InitStatistic::SecondsSince(startDate, std::time(nullptr), seconds)) << startDate;
    EXPECT_LE(seconds, 5);
    StepUntilAnswered();
    EXPECT_EQ(server.hits().size(), 2u);

    NewRun(true);
    scene->Step(1.0f / 60.0f);
    EXPECT_EQ(SentActions(), (std::vector<std::string>{"app_open"}));
    StepUntilAnswered();
    EXPECT_EQ(server.hits().size(), 3u);
    EXPECT_EQ(store.GetInt(InitStatistic::KEY_APP_NEW_INSTALL), 1);
}

TEST_F(StatisticsTest, QuitSendsUseTimeOnlyWithAStoredStartDate) {
    // Awake has run but Start not yet: a quit before the first frame.
    NewRun(true);
    scene->SendApplicationQuit();
    EXPECT_TRUE(SentActions().empty());

    // A start date left by an earlier run: use_time, without this run's seconds.
    store.SetString(InitStatistic::KEY_APP_START_DATE, "2020-01-01 10:00:00 +0000");
    scene->SendApplicationQuit();
    ASSERT_EQ(SentActions(), (std::vector<std::string>{"use_time"}));
    {
        std::lock_guard<std::mutex> lock(logMutex);
        EXPECT_FALSE(EndsWith(log.back(), "&ex1=")) << log.back();
        EXPECT_EQ(log.back().find("&ex1"), std::string::npos) << log.back();
    }

    // A normal run: the seconds since its start travel as ex1.
    NewRun(true);
    scene->Step(1.0f / 60.0f);
    scene->SendApplicationQuit();
    ASSERT_EQ(SentActions(), (std::vector<std::string>{"app_open", "new_install", "use_time"}));
    {
        std::lock_guard<std::mutex> lock(logMutex);
        const std::string& line = log.back();
        const std::size_t at = line.find("&ex1=");
        ASSERT_NE(at, std::string::npos) << line;
        EXPECT_LE(std::stoll(line.substr(at + 5)), 5);
    }
    StepUntilAnswered();
}

TEST(StatisticsWithoutSceneTest, EventsAreLoggedAndDroppedInsteadOfStoppingTheGame) {
    ASSERT_EQ(Scene::Current(), nullptr);
    TempDir dir;
    DeviceFactSources s;
    s.dataFolder = dir.path();
    DeviceInfoUtil::SetSources(s);
    std::vector<std::string> lines;
    Log::SetSink([&](const std::string& line) { lines.push_back(line); });
    StatisticsManager::Instance().Send(AppEnv::TYPE, AppEnv::ACTION_APP_OPEN);
    Log::SetSink(nullptr);
    DeviceInfoUtil::ResetSources();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("dropped"), std::string::npos) << lines[0];
}

TEST(InitStatisticDateTest, StoredDatesReadBackAsElapsedSeconds) {
    const std::time_t now = std::time(nullptr);
    long long seconds = -1;
    ASSERT_TRUE(InitStatistic::SecondsSince(InitStatistic::FormatLocalDateTime(now - 90), now, seconds));
    EXPECT_EQ(seconds, 90);
    // The offset in the text decides, not the zone of this machine.
    ASSERT_TRUE(InitStatistic::SecondsSince("2024-03-10 12:00:00 +0200", 1710064800 + 30, seconds));
    EXPECT_EQ(seconds, 30);
    // A clock set back reads as no time at all.
    ASSERT_TRUE(InitStatistic::SecondsSince(InitStatistic::FormatLocalDateTime(now + 60), now, seconds));
    EXPECT_EQ(seconds, 0);
    for (const char* bad : {"", "yesterday", "2024-03-10 12:00:00", "2024-03-10 12:00:00 +0200 extra"}) {
        EXPECT_FALSE(InitStatistic::SecondsSince(bad, now, seconds)) << bad;
    }
}

}  // namespace
