/*
 * Writes a run's ledger as one JSON object and reads it back with strict checks. The maps from a
 * key to a status share one writer and one reader, while the identities form an array of objects.
 * Loading fills a scratch ledger and replaces the current one only after the whole text has
 * passed, so a failed load changes nothing.
 */
#include "LoadLedger.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace {

nlohmann::json StatusMap(const std::map<std::string, int>& m) {
    // An explicit object makes an empty map come out as {}. A null would make ReadStatusMap refuse
    // the ledger of a run without ads.
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [key, status] : m) j[key] = status;
    return j;
}

bool ReadStatusMap(const nlohmann::json& j, const char* name, std::map<std::string, int>& out) {
    const auto it = j.find(name);
    if (it == j.end() || !it->is_object()) return false;
    out.clear();
    for (const auto& [key, value] : it->items()) {
        if (!value.is_number_integer()) return false;
        out[key] = value.get<int>();
    }
    return true;
}

}  // namespace

bool LoadLedger::Save(const std::string& path, std::string& error) const {
    nlohmann::json j;
    j["runId"] = runId;
    j["startedAt"] = startedAt;
    j["events"] = StatusMap(events);
    nlohmann::json ids = nlohmann::json::array();
    for (const Identity& id : identities) {
        ids.push_back({{"userId", id.userId}, {"maxSent", id.maxSent}, {"maxAnswered", id.maxAnswered}});
    }
    j["identities"] = ids;
    j["anonymous"] = StatusMap(anonymous);
    j["fills"] = StatusMap(fills);
    j["adEvents"] = StatusMap(adEvents);
    std::ofstream out(path, std::ios::trunc);
    out << j.dump() << '\n';
    out.close();
    // Tested after close, because buffered text may reach the disk only then and a failed write
    // would otherwise go unnoticed.
    if (!out) {
        error = "cannot write the ledger " + path;
        return false;
    }
    return true;
}

bool LoadLedger::Load(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the ledger " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, malformed text gives a discarded value, which fails the is_object test
    // below.
    const nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    LoadLedger l;
    bool ok = j.is_object() && j.contains("runId") && j["runId"].is_string() && j.contains("startedAt") &&
              j["startedAt"].is_number_integer() && ReadStatusMap(j, "events", l.events) &&
              ReadStatusMap(j, "anonymous", l.anonymous) && ReadStatusMap(j, "fills", l.fills) &&
              ReadStatusMap(j, "adEvents", l.adEvents) && j.contains("identities") && j["identities"].is_array();
    if (ok) {
        l.runId = j["runId"].get<std::string>();
        l.startedAt = j["startedAt"].get<long long>();
        for (const auto& id : j["identities"]) {
            if (!id.is_object() || !id.contains("userId") || !id["userId"].is_string() || !id.contains("maxSent") ||
                !id["maxSent"].is_number_integer() || !id.contains("maxAnswered") || !id["maxAnswered"].is_number_integer()) {
                ok = false;
                break;
            }
            l.identities.push_back({id["userId"].get<std::string>(), id["maxSent"].get<long long>(),
                                    id["maxAnswered"].get<long long>()});
        }
    }
    // The run id starts the LIKE patterns, where % and _ are wildcards: an id a_c would also match
    // markers starting abc-e. An empty id would tie the pattern to no run.
    if (!ok || l.runId.empty() || l.runId.find_first_of("%_\\") != std::string::npos) {
        error = "the ledger " + path + " is not one this program wrote";
        return false;
    }
    *this = std::move(l);
    return true;
}
