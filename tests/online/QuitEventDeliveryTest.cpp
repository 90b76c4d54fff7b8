// The quit event as the process really ends: the window loop sends the quit message and
// returns, and the process's HTTP client is torn down straight after. The "use_time"
// request must still reach the server.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "online/BuildSettings.h"
#include "online/DeviceInfoUtil.h"
#include "online/InitStatistic.h"
#include "platform/CurlHttpClient.h"
#include "platform/HttpClient.h"
#include "platform/Scene.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;

TEST(QuitEventDeliveryTest, UseTimeReachesTheServerWhenTheClientIsTornDownRightAfterQuit) {
    std::atomic<int> opens{0}, useTimes{0};
    httplib::Server server;
    server.Get("/pelmora", [&](const httplib::Request& req, httplib::Response& res) {
        const std::string action = req.get_param_value("action");
        if (action == "app_open") ++opens;
        if (action == "use_time") ++useTimes;
        res.set_content("ok", "text/plain");
    });
    server.set_keep_alive_max_count(1);
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(1ms);

    TempDir dir;
    DeviceFactSources sources;
    sources.getEnv = [](const char*) { return std::string("en_US.UTF-8"); };
    sources.dataFolder = dir.File("data");
    DeviceInfoUtil::SetSources(sources);
    const BuildSettings saved = BuildSettings::Current();
    BuildSettings settings;
    settings.statisticsHost = "127.0.0.1:" + std::to_string(port);
    BuildSettings::SetCurrent(settings);

    // Five app runs; in each the process's client is made and ended here as
    // HttpClient::Default() is at exit. Whether the event leaves depends on a race with
    // the teardown, so one run alone may pass by luck.
    constexpr int RUNS = 5;
    for (int run = 0; run < RUNS; ++run) {
        auto client = std::make_unique<CurlHttpClient>();
        HttpClient::SetDefault(client.get());
        {
            Scene scene;
            scene.CreateGameObject("Statistics").AddComponent<InitStatistic>();
            scene.Load();
            const auto until = std::chrono::steady_clock::now() + 3s;
            while (opens == run && std::chrono::steady_clock::now() < until) {
                scene.Step(1.0f / 60.0f);
                std::this_thread::sleep_for(1ms);
            }
            EXPECT_EQ(opens, run + 1) << "run " << run << ": app_open never arrived";
            scene.SendApplicationQuit();  // what GameWindow does before Run returns
        }
        client.reset();  // main returns: the static client is destroyed
        HttpClient::SetDefault(nullptr);
    }

    const auto until = std::chrono::steady_clock::now() + 1s;
    while (useTimes < RUNS && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
    server.stop();
    serving.join();
    BuildSettings::SetCurrent(saved);
    DeviceInfoUtil::ResetSources();

    EXPECT_EQ(useTimes, RUNS) << "quit events handed to the client that never left the machine";
}

}  // namespace
