/*
 * Turns the command line into checked settings. Parse walks the arguments as pairs of option and
 * value, has small helpers convert and range-check the values, and stops at the first problem.
 * Rules that span several options are tested after the walk, since options may come in any order.
 * A false return can leave fields already overwritten, so the object should not be used then.
 */
#include "LoadOptions.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace {

bool Number(std::string_view text, double lo, double hi, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const std::string s(text);
    const double v = std::strtod(s.c_str(), &end);
    // The end pointer must reach the end of the text, so 10s is refused while 1e3 is taken as
    // 1000. The range test is negated as a whole so that NaN, for which both comparisons are
    // false, fails too.
    if (end != s.c_str() + s.size() || !(v >= lo && v <= hi)) return false;
    out = v;
    return true;
}

bool Whole(std::string_view text, long long lo, long long hi, long long& out) {
    long long v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Overflow shows in ec, and trailing text such as the k in 64k shows in ptr. from_chars
    // accepts neither leading blanks nor a plus sign.
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

// "http://host:port" with nothing after the port but an optional slash.
bool ValidTarget(std::string& t) {
    if (t.rfind("http://", 0) != 0) return false;
    while (!t.empty() && t.back() == '/') t.pop_back();
    const std::string rest = t.substr(7);
    const std::size_t colon = rest.rfind(':');
    if (rest.empty() || rest.find_first_of("/?# ") != std::string::npos) return false;
    if (colon == std::string::npos) return true;
    long long port = 0;
    // A colon needs a host before it and a port after it: localhost:8080 passes, while :8080 and
    // localhost: do not.
    return colon > 0 && Whole(std::string_view(rest).substr(colon + 1), 1, 65535, port);
}

}  // namespace

const char* LoadOptions::Usage() {
    return "usage: pelmora-load --target http://HOST:PORT [--target ...] [--rate R] [--seconds S]\n"
           "           [--players N] [--connections N] [--mix event=50,upload=12,anon=5,topten=13,ad=10,config=10]\n"
           "           [--race PERCENT] [--timeout-ms N] [--seed N] [--config FILE]\n"
           "           [--check-db FILE|postgresql://...] [--ledger FILE] [--json FILE]\n"
           "       pelmora-load --check-db TARGET --ledger FILE   (check an earlier run again)\n";
}

bool LoadOptions::Parse(int argc, char** argv, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            help = true;
            return true;
        }
        if (i + 1 >= argc) {
            error = std::string(arg) + ": unknown option or missing value";
            return false;
        }
        std::string value = argv[++i];
        double d = 0;
        long long n = 0;
        bool ok = true;
        if (arg == "--target") {
            ok = ValidTarget(value);
            targets.push_back(value);
        } else if (arg == "--rate") {
            // The lower bound keeps the rate above zero, because LoadRun::Schedule divides by it.
            ok = Number(value, 0.1, 1e6, d);
            rate = d;
        } else if (arg == "--seconds") {
            ok = Number(value, 0.1, 86400, d);
            seconds = d;
        } else if (arg == "--players") {
            ok = Whole(value, 0, 100000, n);
            players = static_cast<int>(n);
        } else if (arg == "--connections") {
            ok = Whole(value, 1, 4096, n);
            connections = static_cast<int>(n);
        } else if (arg == "--race") {
            ok = Whole(value, 0, 100, n);
            racePercent = static_cast<int>(n);
        } else if (arg == "--timeout-ms") {
            ok = Whole(value, 1, 600000, n);
            timeoutMs = static_cast<int>(n);
        } else if (arg == "--seed") {
            // Whole works in signed 64 bits, so the largest signed value is the limit although the
            // seed is unsigned.
            ok = Whole(value, 0, 0x7fffffffffffffffLL, n);
            seed = static_cast<std::uint64_t>(n);
        } else if (arg == "--mix") {
            if (!mix.Parse(value, error)) return false;
        } else if (arg == "--config") {
            configFile = value;
        } else if (arg == "--json") {
            jsonFile = value;
        } else if (arg == "--check-db") {
            checkDb = value;
        } else if (arg == "--ledger") {
            ledgerFile = value;
        } else {
            error = std::string(arg) + ": unknown option";
            return false;
        }
        if (!ok) {
            error = std::string(arg) + ": bad value \"" + value + "\"";
            return false;
        }
    }
    if (targets.empty() && (checkDb.empty() || ledgerFile.empty())) {
        error = "give at least one --target, or --check-db with the --ledger of an earlier run";
        return false;
    }
    // Schedule picks no player when there are none, yet an upload in LoadRun::Perform indexes the
    // player list. Without targets nothing is sent, so a ledger check passes.
    if (players == 0 && mix.weight(RequestKind::Upload) > 0 && !targets.empty()) {
        error = "uploads with identities need --players 1 or more (or upload=0 in --mix)";
        return false;
    }
    return true;
}
