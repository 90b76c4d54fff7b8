// A statistics server on 127.0.0.1 for tests: records the action of every request to
// "/pelmora", and writes a build-settings file that points the game at it.
#pragma once

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

class StatisticsSink {
public:
    StatisticsSink() {
        // One request per connection: a client's idle kept-alive connection would hold the
        // server's stop for its keep-alive time-out.
        _server.set_keep_alive_max_count(1);
        _server.Get("/pelmora", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> lock(_mutex);
                _actions.push_back(req.get_param_value("action"));
            }
            res.set_content("ok", "text/plain");
        });
        port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (port > 0 && !_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~StatisticsSink() {
        _server.stop();
        _thread.join();
    }
    StatisticsSink(const StatisticsSink&) = delete;
    StatisticsSink& operator=(const StatisticsSink&) = delete;

    // A config.json in dir naming this server as the statistics host; returns its path.
    std::string WriteConfig(const TempDir& dir) const {
        return dir.Write("config.json", R"({"statisticsHost": "127.0.0.1:)" + std::to_string(port) + R"("})");
    }

    std::vector<std::string> actions() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _actions;
    }
    int Count(const std::string& action) const {
        const auto all = actions();
        return static_cast<int>(std::count(all.begin(), all.end(), action));
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(_mutex);
        _actions.clear();
    }

    int port = -1;

private:
    httplib::Server _server;
    std::thread _thread;
    mutable std::mutex _mutex;
    std::vector<std::string> _actions;
};
