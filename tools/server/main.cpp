// pelmora-server: the local leaderboard, identity, statistics, house-ad and remote-config
// game's default build settings point at. Usage and the database layout are in
// tools/server/README.md.
#include <httplib.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "AdInventory.h"
#include "AdNetwork.h"
#include "AdStore.h"
#include "CompanionServer.h"
#include "Database.h"
#include "DemoPlayers.h"
#include "HealthCheck.h"
#include "IdentityService.h"
#include "BrowserAccess.h"
#include "IdentityStore.h"
#include "LeaderboardStore.h"
#include "Migrations.h"
#include "RemoteConfigFile.h"
#include "online/BuildSettings.h"

// The shipped house-ad folder and remote configuration, as source paths.
#ifndef PELMORA_SERVER_ADS_DIR
#define PELMORA_SERVER_ADS_DIR "tools/server/ads"
#endif
#ifndef PELMORA_SERVER_REMOTE_CONFIG
#define PELMORA_SERVER_REMOTE_CONFIG "tools/server/remote-config.json"
#endif

namespace {

constexpr const char* USAGE =
    "usage: pelmora-server --db FILE|postgresql://URL [--db-connections N] [--port P] [--config FILE]\n"
    "                      [--host ADDRESS] [--ads DIR] [--ad-fill-rate PERCENT] [--ad-fill-delay-ms N]\n"
    "                      [--remote-config FILE] [--public-url URL] [--demo-players N]\n"
    "                      [--allow-origin ORIGIN]\n"
    "  --db FILE                SQLite database file (made when absent), for one server process\n"
    "  --db postgresql://URL    PostgreSQL database (a libpq URL) that several servers may share\n"
    "  --db-connections N       PostgreSQL connections this process keeps, 1-100 (default 8)\n"
    "  --port P                 port to listen on (default 8787; 0 picks a free one)\n"
    "  --config FILE            build settings file with the shared key and token constants\n"
    "  --host ADDRESS           address to bind (default 127.0.0.1)\n"
    "  --ads DIR                house-ad folder with inventory.json (default: the shipped one)\n"
    "  --ad-fill-rate PERCENT   chance of filling an ad request, 0-100 (default 100)\n"
    "  --ad-fill-delay-ms N     wait before answering an ad request, 0-60000 (default 0)\n"
    "  --remote-config FILE     remote configuration served at /config (default: the shipped one)\n"
    "  --public-url URL         http(s) address that prefixes avatar links (default: the bound one)\n"
    "  --demo-players N         seed N made-up accounts with scores, 0-1000 (default 0)\n"
    "  --allow-origin ORIGIN    let a browser build at ORIGIN (http(s)://host[:port]) use the\n"
    "                           server; may be given several times (default: none)\n";

// Defaults hold until ParseOptions overwrites them. Only db has no usable default: left empty, it
// makes ParseOptions fail.
struct Options {
    std::string db;
    int dbConnections = db::Database::DEFAULT_CONNECTIONS;
    std::string config;
    // The loopback default means that other machines cannot reach the server unless --host names
    // another address.
    std::string host = "127.0.0.1";
    int port = 8787;
    std::string ads = PELMORA_SERVER_ADS_DIR;
    std::string remoteConfig = PELMORA_SERVER_REMOTE_CONFIG;
    AdNetwork::Options ad;
    std::string publicUrl;  // empty: http://HOST:PORT once bound
    int demoPlayers = 0;
    std::vector<std::string> allowedOrigins;
};

constexpr int MAX_DB_CONNECTIONS = 100;

// Reads the whole of text as a decimal number within low to high, both included. "80x" fails
// because end stops at the x. An empty string needs its own test, since strtol returns 0 for it
// with end already on the terminator. errno is cleared first because strtol sets it on overflow
// but never resets it. On failure out keeps its former value.
bool ParseInt(const char* text, long low, long high, int& out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || errno != 0 || v < low || v > high) return false;
    out = static_cast<int>(v);
    return true;
}

// Fills out from option and value pairs, and returns false when main should print the usage and
// exit with 2, which includes --help. A repeated option replaces the earlier value, except
// --allow-origin, which adds to a list. Values are checked as they are met, so the first bad one
// ends parsing and later arguments are not looked at.
bool ParseOptions(int argc, char** argv, Options& out) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return false;
        // Past --help every option takes a value, so this test comes before the name is looked up:
        // an unknown option in last place is reported as needing a value.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "pelmora-server: %s needs a value\n", arg.c_str());
            return false;
        }
        // The value is taken whatever it looks like, and the increment keeps the loop from reading
        // it as an option. In "--db --port", the database is named "--port".
        const char* value = argv[++i];
        if (arg == "--db") {
            out.db = value;
        } else if (arg == "--db-connections") {
            if (!ParseInt(value, 1, MAX_DB_CONNECTIONS, out.dbConnections)) {
                std::fprintf(stderr, "pelmora-server: bad connection count '%s' (1-%d)\n", value, MAX_DB_CONNECTIONS);
                return false;
            }
        } else if (arg == "--config") {
            out.config = value;
        } else if (arg == "--host") {
            out.host = value;
        } else if (arg == "--port") {
            // 0 is allowed here because main then has the system pick a port.
            if (!ParseInt(value, 0, 65535, out.port)) {
                std::fprintf(stderr, "pelmora-server: bad port '%s'\n", value);
                return false;
            }
        } else if (arg == "--ads") {
            out.ads = value;
        } else if (arg == "--remote-config") {
            out.remoteConfig = value;
        } else if (arg == "--ad-fill-rate") {
            if (!ParseInt(value, 0, 100, out.ad.fillRatePercent)) {
                std::fprintf(stderr, "pelmora-server: bad fill rate '%s' (0-100)\n", value);
                return false;
            }
        } else if (arg == "--ad-fill-delay-ms") {
            if (!ParseInt(value, 0, AdNetwork::MAX_FILL_DELAY_MS, out.ad.fillDelayMs)) {
                std::fprintf(stderr, "pelmora-server: bad fill delay '%s' (0-%d)\n", value, AdNetwork::MAX_FILL_DELAY_MS);
                return false;
            }
        } else if (arg == "--public-url") {
            // Trailing slashes go before the check, so the form that is validated is the form that
            // is stored. The message still shows the value as it was typed.
            out.publicUrl = value;
            while (!out.publicUrl.empty() && out.publicUrl.back() == '/') out.publicUrl.pop_back();
            if (!IdentityService::ValidPublicUrl(out.publicUrl)) {
                std::fprintf(stderr, "pelmora-server: bad public URL '%s' (http:// or https://, no spaces)\n", value);
                return false;
            }
        } else if (arg == "--allow-origin") {
            if (!BrowserAccess::ValidOrigin(value)) {
                std::fprintf(stderr, "pelmora-server: bad origin '%s' (http(s)://host[:port], nothing after)\n", value);
                return false;
            }
            out.allowedOrigins.emplace_back(value);
        } else if (arg == "--demo-players") {
            if (!ParseInt(value, 0, DemoPlayers::MAX_COUNT, out.demoPlayers)) {
                std::fprintf(stderr, "pelmora-server: bad demo player count '%s' (0-%d)\n", value, DemoPlayers::MAX_COUNT);
                return false;
            }
        } else {
            std::fprintf(stderr, "pelmora-server: unknown option %s\n", arg.c_str());
            return false;
        }
    }
    // Can only be tested after the loop, as options come in any order. An empty value given to
    // --db counts as missing too.
    if (out.db.empty()) {
        std::fprintf(stderr, "pelmora-server: --db is required\n");
        return false;
    }
    return true;
}

}  // namespace

// Exit codes: 2 for bad options, settings, ads or remote configuration, 1 for a database, seeding,
// bind or listen failure, and 0 after a stop by signal. The objects below hand references to one
// another, so their order of declaration matters: locals are destroyed in reverse, and the stores
// go before the database they use.
int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    BuildSettings settings;
    std::string error;
    // Without --config the built-in settings are still validated, so both paths end with checked
    // settings or a message in error.
    const bool loaded = options.config.empty() ? settings.Validate(error)
                                               : BuildSettings::LoadFile(options.config, settings, error);
    if (!loaded) {
        std::fprintf(stderr, "pelmora-server: %s\n", error.c_str());
        return 2;
    }
    AdInventory inventory(options.ads);
    RemoteConfigFile remoteConfig(options.remoteConfig);
    // Both files are read before the database is opened, so a mistake in them stops the start
    // without creating or migrating anything. The second load is skipped when the first fails,
    // which keeps the first message in error.
    if (!inventory.Load(error) || !remoteConfig.Load(error)) {
        std::fprintf(stderr, "pelmora-server: %s\n", error.c_str());
        return 2;
    }
    // Messages name the database without its password.
    const std::string dbName = db::Database::Redacted(options.db);
    std::unique_ptr<db::Database> database = db::Database::Open(options.db, error, options.dbConnections);
    if (!database) {
        std::fprintf(stderr, "pelmora-server: %s\n", error.c_str());
        return 1;
    }
    // Runs before the stores are built and demo players are seeded, since both work on the
    // migrated tables.
    if (!Migrations::Apply(*database, error)) {
        std::fprintf(stderr, "pelmora-server: %s: %s\n", dbName.c_str(), error.c_str());
        return 1;
    }
    LeaderboardStore store(*database);
    AdStore adStore(*database);
    IdentityStore identity(*database);
    if (options.demoPlayers > 0) {
        const int made = DemoPlayers::Seed(identity, store, options.demoPlayers, error);
        if (made < 0) {
            std::fprintf(stderr, "pelmora-server: %s\n", error.c_str());
            return 1;
        }
        // Standard error: the first line on standard output is the listening line.
        std::fprintf(stderr, "pelmora-server: %d demo players (%d new)\n", options.demoPlayers, made);
    }

    // Termination signals are taken by a waiting thread, so stopping is an ordinary call
    // rather than work inside a signal handler. Blocked before any thread starts.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Threads inherit the mask of the thread that starts them, so blocking here covers the waiter
    // and the server's workers. Otherwise SIGTERM could reach one of them and end the process at
    // once, and sigwait needs its signals blocked.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a connection the client has closed would otherwise kill the process; with the
    // signal ignored the write just fails.
    std::signal(SIGPIPE, SIG_IGN);

    httplib::Server server;
    // Binding is separate from listening, so the real port is known before the routes are set up
    // and the listening line is printed.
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
    // Routed once bound: the avatar links need the port that 0 resolved to.
    if (options.publicUrl.empty()) {
        // A colon in the host means an IPv6 literal, which a URL must put in brackets to tell it
        // from the port: host ::1 with port 8787 gives [::1]:8787.
        const bool v6 = options.host.find(':') != std::string::npos;
        options.publicUrl = "http://" + (v6 ? "[" + options.host + "]" : options.host) + ":" + std::to_string(port);
    }
    CompanionServer companion(settings, store, identity, options.publicUrl);
    companion.Route(server);
    IdentityService identityService(identity, options.publicUrl);
    identityService.Route(server);
    AdNetwork ads(inventory, remoteConfig, adStore, options.ad);
    ads.Route(server);
    BrowserAccess browsers(options.allowedOrigins);
    browsers.Route(server);
    HealthCheck health(*database);
    health.Route(server);

    // Tests and scripts wait for this line to learn the port.
    std::printf("pelmora-server listening on %s:%d\n", options.host.c_str(), port);
    // Standard output is block-buffered when it goes to a pipe or file, so without the flush a
    // waiting script would not see the line.
    std::fflush(stdout);

    // server and ads are captured by reference, which holds because main joins this thread before
    // either is destroyed.
    std::thread waiter([&server, &ads, signals] {
        int received = 0;
        // A signal that arrived before this thread got here stays pending, as it is blocked, and
        // sigwait returns with it at once.
        sigwait(&signals, &received);
        // Delayed fills first: the server's stop waits for every running handler.
        ads.Stop();
        server.stop();
    });
    // Blocks the main thread until the waiter calls stop or listening fails.
    const bool served = server.listen_after_bind();
    // listen can also end on its own (a socket failure): wake the waiter so it can be joined.
    if (!served) pthread_kill(waiter.native_handle(), SIGTERM);
    // Needed on both paths: destroying a std::thread that is still joinable ends the program. The
    // SIGTERM sent above is blocked in the waiter, so sigwait consumes it and it does not kill the
    // process.
    waiter.join();
    std::printf("pelmora-server stopped\n");
    return served ? 0 : 1;
}
