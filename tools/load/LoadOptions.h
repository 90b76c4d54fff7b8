// The load generator's command line: where to send, how fast and how long, the request
// mix, and what to do afterwards (the count check, the JSON report, the ledger).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "RequestMix.h"

struct LoadOptions {
    std::vector<std::string> targets;  // "http://host:port", used round-robin
    double rate = 100;                 // requests a second, scheduled open-loop
    double seconds = 10;
    int players = 100;                 // identities registered before the clock starts
    int connections = 64;              // worker threads, each with its own connections
    int racePercent = 20;              // uploads sent as two at once for one player
    int timeoutMs = 5000;              // the game's form-post time-out
    RequestMix mix;
    std::uint64_t seed = 1;
    std::string configFile;  // build settings (cipher key, token constants, ad ids)
    std::string jsonFile;
    std::string checkDb;     // the --db text the servers were given
    std::string ledgerFile;  // written after a run; read when there are no targets
    bool help = false;

    // False with a message on anything unknown, missing or out of range. With no
    // --target, --check-db and --ledger must both be given (a check of an earlier run).
    bool Parse(int argc, char** argv, std::string& error);

    static const char* Usage();
};
