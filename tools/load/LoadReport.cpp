/*
 * Merges the counts and latencies gathered per request kind and renders them as a table, as JSON
 * and as a summary line. All three renderings build on Overall, which joins the kinds afresh at
 * each call and copies their samples, so it is meant for the end of a run and not for a hot path.
 * The rendering methods are not const because asking for a percentile may sort the samples in
 * place.
 */
#include "LoadReport.h"

#include <algorithm>
#include <cstdio>

// Samples are joined rather than averaged, because the percentiles of a whole cannot be worked out
// from those of its parts.
void LoadReport::Kind::Append(const Kind& other) {
    sent += other.sent;
    for (const auto& [s, n] : other.statuses) statuses[s] += n;
    for (const auto& [e, n] : other.errors) errors[e] += n;
    fromScheduled.Append(other.fromScheduled);
    fromSent.Append(other.fromSent);
}

LoadReport::Kind LoadReport::Overall() const {
    Kind all;
    for (int i = 0; i < REQUEST_KINDS; ++i) {
        // Registration is setup and would distort the figures. Ad events stay in, although
        // Achieved leaves them out.
        if (static_cast<RequestKind>(i) != RequestKind::Register) all.Append(kinds[i]);
    }
    return all;
}

long long LoadReport::Errors() const {
    long long n = 0;
    for (const auto& [e, count] : Overall().errors) n += count;
    return n;
}

double LoadReport::Achieved() const {
    // Only the scheduled kinds, so it compares with the rate: ad events come on top.
    long long answered = 0;
    for (int i = 0; i < MIX_KINDS; ++i) {
        for (const auto& [s, n] : kinds[i].statuses) {
            // Any status above 0 counts as answered, a 503 included; only requests without an
            // answer are left out.
            if (s > 0) answered += n;
        }
    }
    // With 1000 answers, seconds 10 and sendWindow 12.5, the result is 80 a second.
    const double window = std::max(seconds, sendWindow);
    return window > 0 ? static_cast<double>(answered) / window : 0;
}

namespace {

std::string Fixed(double v, int digits = 1) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

// One table row. The statuses come in ascending order, so unanswered requests lead, as in "none:3
// 200:950 503:47". They are appended outside the fixed buffer because their length varies.
std::string Line(const char* name, LoadReport::Kind& k) {
    std::string statuses;
    for (const auto& [s, n] : k.statuses) {
        statuses += (statuses.empty() ? "" : " ") + (s == 0 ? std::string("none") : std::to_string(s)) + ":" +
                    std::to_string(n);
    }
    char buf[256];
    std::snprintf(buf, sizeof buf, "%-9s %7lld %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f  ", name, k.sent,
                  k.fromScheduled.Percentile(0.5), k.fromScheduled.Percentile(0.9), k.fromScheduled.Percentile(0.99),
                  k.fromScheduled.Percentile(1), k.fromSent.Percentile(0.5), k.fromSent.Percentile(0.99));
    return buf + statuses + "\n";
}

nlohmann::json KindJson(LoadReport::Kind& k) {
    nlohmann::json statuses = nlohmann::json::object();
    for (const auto& [s, n] : k.statuses) statuses[s == 0 ? "none" : std::to_string(s)] = n;
    nlohmann::json errors = nlohmann::json::object();
    for (const auto& [e, n] : k.errors) errors[e] = n;
    auto lat = [](LatencySamples& l) {
        // The count covers answered requests only: with 100 sent and 3 unanswered it is 97.
        return nlohmann::json{{"p50", l.Percentile(0.5)}, {"p90", l.Percentile(0.9)}, {"p99", l.Percentile(0.99)},
                              {"max", l.Percentile(1)}, {"count", l.count()}};
    };
    return {{"sent", k.sent}, {"statuses", statuses}, {"errors", errors},
            {"latencyMsFromScheduled", lat(k.fromScheduled)}, {"latencyMsFromSent", lat(k.fromSent)}};
}

}  // namespace

std::string LoadReport::Text() {
    std::string out = "load: " + std::to_string(targets) + " target(s), " + std::to_string(connections) +
                      " connections, mix " + mix + "\n";
    out += "rate " + Fixed(rate) + "/s for " + Fixed(seconds) + " s, achieved " + Fixed(Achieved()) + "/s, " +
           std::to_string(Errors()) + " error(s); last request sent at " + Fixed(sendWindow, 2) +
           " s, last answer at " + Fixed(elapsed, 2) + " s\n";
    out += "latency in ms; from the scheduled time (p50 p90 p99 max), then from the send (p50 p99)\n";
    out += "kind         sent      p50      p90      p99      max  sentp50  sentp99  answers\n";
    for (int i = 0; i < REQUEST_KINDS; ++i) {
        if (kinds[i].sent > 0) out += Line(KindName(static_cast<RequestKind>(i)), kinds[i]);
    }
    Kind all = Overall();
    out += Line("all", all);
    // Registration errors are listed here too, although the total from Errors leaves them out.
    for (int i = 0; i < REQUEST_KINDS; ++i) {
        for (const auto& [e, n] : kinds[i].errors) {
            out += std::string("error ") + KindName(static_cast<RequestKind>(i)) + " " + e + ": " + std::to_string(n) +
                   "\n";
        }
    }
    return out;
}

nlohmann::json LoadReport::Json() {
    nlohmann::json j;
    j["rate"] = rate;
    j["seconds"] = seconds;
    j["elapsed"] = elapsed;
    j["sendWindow"] = sendWindow;
    j["achieved"] = Achieved();
    j["targets"] = targets;
    j["connections"] = connections;
    j["mix"] = mix;
    j["errors"] = Errors();
    j["latencyReported"] = "fromScheduled";
    nlohmann::json perKind = nlohmann::json::object();
    for (int i = 0; i < REQUEST_KINDS; ++i) {
        // Registration can appear among the kinds, but overall and errors do not include it.
        if (kinds[i].sent > 0) perKind[KindName(static_cast<RequestKind>(i))] = KindJson(kinds[i]);
    }
    j["kinds"] = perKind;
    Kind all = Overall();
    j["overall"] = KindJson(all);
    return j;
}

std::string LoadReport::Summary() {
    Kind all = Overall();
    return "summary rate=" + Fixed(rate) + " achieved=" + Fixed(Achieved()) + " p50=" +
           Fixed(all.fromScheduled.Percentile(0.5), 2) + " p99=" + Fixed(all.fromScheduled.Percentile(0.99), 2) +
           " errors=" + std::to_string(Errors());
}
