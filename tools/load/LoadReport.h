// What a load run measured: per request kind and overall, the requests sent, the answers
// by status, the errors by kind, and the latencies. Latency is measured twice: from the
// time the request was scheduled (what a player waits, queueing in the generator
// included, so a slow server cannot hide behind fewer sends) and from the time it left.
// The first is the one reported as p50/p99 in the summary.
#pragma once

#include <array>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "LatencySamples.h"
#include "RequestMix.h"

class LoadReport {
public:
    struct Kind {
        long long sent = 0;
        std::map<int, long long> statuses;        // 0: no answer
        std::map<std::string, long long> errors;  // "transport: ...", "http 503", "bad answer"
        LatencySamples fromScheduled;             // ms, answered requests only
        LatencySamples fromSent;
        void Append(const Kind& other);
    };

    std::array<Kind, REQUEST_KINDS> kinds;
    double rate = 0;
    double seconds = 0;     // the scheduled window
    double elapsed = 0;     // from the first scheduled request to the last answer
    // From the first scheduled request to the last one leaving: longer than seconds when
    // every worker was busy and requests waited in the generator.
    double sendWindow = 0;
    int targets = 0;
    int connections = 0;
    std::string mix;

    Kind Overall() const;  // the timed kinds: registration left out
    long long Errors() const;
    // Scheduled requests answered, a second, over the longer of seconds and sendWindow: a
    // lone slow answer after the last send does not lower it, a server that holds every
    // worker does.
    double Achieved() const;

    std::string Text();
    nlohmann::json Json();
    // One line for scripts: "summary rate=R achieved=A p50=X p99=Y errors=N".
    std::string Summary();
};
