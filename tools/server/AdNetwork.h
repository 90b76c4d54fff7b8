// The house-ad network the game's ad and cross-promotion stand-ins load from: fills from
// the creatives in force (after the configured delay, at the configured rate), pictures,
// event reports stored through AdStore, landing pages, the cross-promotion status, and the
// remote configuration, the last three and the creatives read through ConfigCache. main()
// builds one; the handlers take plain values so each path is one call, and may run on
// several threads at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <random>
#include <string>

#include "AdInventory.h"
#include "AdStore.h"
#include "ConfigCache.h"

namespace httplib {
class Server;
}

class AdNetwork {
public:
    static constexpr std::size_t MAX_PARAMETER_LENGTH = 128;
    static constexpr int MAX_FILL_DELAY_MS = 60000;
    // Worker threads for the whole server, and how many of them delayed fills may hold, so
    // slow fills never starve the leaderboard and statistics; fills beyond it get 503.
    static constexpr int SERVER_THREADS = 32;
    static constexpr int MAX_WAITING_FILLS = 24;

    struct Options {
        int fillRatePercent = 100;  // 0..100
        int fillDelayMs = 0;        // 0..MAX_FILL_DELAY_MS
    };
    struct Answer {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
    };
    // Decoded query or form fields, as httplib keeps them.
    using Fields = std::multimap<std::string, std::string>;

    // Neither is owned; both must outlive the network.
    AdNetwork(ConfigCache& content, AdStore& store, Options options);

    Answer HandleFill(const Fields& query);             // GET /ads/fill
    Answer HandleMedia(const std::string& name);        // GET /ads/media/<name>
    Answer HandleEvent(const Fields& form);             // POST /ads/event
    Answer HandleLanding(const std::string& creativeId);  // GET /ads/landing/<id>
    Answer HandleStatus();                              // GET /ads/status
    Answer HandleConfig();                              // GET /config

    // Ends every waiting fill at once (503) and refuses new delays; call before stopping
    // the HTTP server, whose stop waits for running handlers.
    void Stop();

    // Adds the six routes and sizes the server's thread pool.
    void Route(httplib::Server& server);

private:
    enum class Wait { Done, Busy, Stopping };
    Wait WaitFillDelay();
    std::string NewFillId();

    ConfigCache& _content;
    AdStore& _store;
    Options _options;

    std::mutex _randomLock;
    std::mt19937 _random;

    std::mutex _waitLock;
    std::condition_variable _wake;
    bool _stopping = false;
    int _waiting = 0;
};
