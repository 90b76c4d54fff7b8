// pelmora-server: the local leaderboard and statistics server the game's default build
// settings point at. Usage and the database layout are in tools/server/README.md.
#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "CompanionServer.h"
#include "LeaderboardStore.h"
#include "online/BuildSettings.h"

namespace {

constexpr const char* USAGE =
    "usage: pelmora-server --db FILE [--port P] [--config FILE] [--host ADDRESS]\n"
    "  --db FILE       SQLite database (made when absent)\n"
    "  --port P        port to listen on (default 8787; 0 picks a free one)\n"
    "  --config FILE   build settings file with the shared key and token constants\n"
    "  --host ADDRESS  address to bind (default 127.0.0.1)\n";

struct Options {
    std::string db;
    std::string config;
    std::string host = "127.0.0.1";
    int port = 8787;
};

bool ParsePort(const char* text, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < 0 || v > 65535) return false;
    out = static_cast<int>(v);
    return true;
}

bool ParseOptions(int argc, char** argv, Options& out) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return false;
        if (i + 1 >= argc) {
            std::fprintf(stderr, "pelmora-server: %s needs a value\n", arg.c_str());
            return false;
        }
        const char* value = argv[++i];
        if (arg == "--db") {
            out.db = value;
        } else if (arg == "--config") {
            out.config = value;
        } else if (arg == "--host") {
            out.host = value;
        } else if (arg == "--port") {
            if (!ParsePort(value, out.port)) {
                std::fprintf(stderr, "pelmora-server: bad port '%s'\n", value);
                return false;
            }
        } else {
            std::fprintf(stderr, "pelmora-server: unknown option %s\n", arg.c_str());
            return false;
        }
    }
    if (out.db.empty()) {
        std::fprintf(stderr, "pelmora-server: --db is required\n");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    BuildSettings settings;
    std::string error;
    const bool loaded = options.config.empty() ? settings.Validate(error)
                                               : BuildSettings::LoadFile(options.config, settings, error);
    if (!loaded) {
        std::fprintf(stderr, "pelmora-server: %s\n", error.c_str());
        return 2;
    }
    LeaderboardStore store;
    if (!store.Open(options.db, error)) {
        std::fprintf(stderr, "pelmora-server: %s\n", error.c_str());
        return 1;
    }

    // Termination signals are taken by a waiting thread, so stopping is an ordinary call
    // rather than work inside a signal handler. Blocked before any thread starts.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    httplib::Server server;
    CompanionServer companion(settings, store);
    companion.Route(server);

    int port = options.port;
    if (port == 0) {
        port = server.bind_to_any_port(options.host);
        if (port <= 0) {
            std::fprintf(stderr, "pelmora-server: cannot bind %s\n", options.host.c_str());
            return 1;
        }
    } else if (!server.bind_to_port(options.host, port)) {
        std::fprintf(stderr, "pelmora-server: cannot bind %s:%d\n", options.host.c_str(), port);
        return 1;
    }
    // Tests and scripts wait for this line to learn the port.
    std::printf("pelmora-server listening on %s:%d\n", options.host.c_str(), port);
    std::fflush(stdout);

    std::thread waiter([&server, signals] {
        int received = 0;
        sigwait(&signals, &received);
        server.stop();
    });
    const bool served = server.listen_after_bind();
    // listen can also end on its own (a socket failure): wake the waiter so it can be joined.
    if (!served) pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    std::printf("pelmora-server stopped\n");
    return served ? 0 : 1;
}
