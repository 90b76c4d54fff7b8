// What one load run sent that the server should have stored, and how each was answered:
// the statistics events by marker, the identities' uploaded grades, the anonymous
// uploads by their country marker, the ad fills and ad events. LoadRun fills it (under
// its own lock); StoreCheck compares it with the database. Saved as JSON (--ledger) so a
// check can be run again later; access tokens are never part of it.
#pragma once

#include <map>
#include <string>
#include <vector>

class LoadLedger {
public:
    // Status 0: no answer (a transport error or time-out); the request may or may not
    // have been stored.
    struct Identity {
        std::string userId;
        long long maxSent = 0;      // the highest grade sent for it
        long long maxAnswered = 0;  // the highest grade answered 200; 0 when none was
    };

    std::string runId;       // the prefix of every marker of the run (hex, no LIKE wildcards)
    long long startedAt = 0;  // Unix seconds, a little before the first request

    std::map<std::string, int> events;    // marker -> status
    std::vector<Identity> identities;
    std::map<std::string, int> anonymous;  // country marker -> status
    std::map<std::string, int> fills;      // fill id answered with a fill -> 1
    std::map<std::string, int> adEvents;   // "fill-id event" -> status

    std::string EventPattern() const { return runId + "-e%"; }
    std::string AnonymousPattern() const { return runId + "-a%"; }

    bool Save(const std::string& path, std::string& error) const;
    bool Load(const std::string& path, std::string& error);
};
