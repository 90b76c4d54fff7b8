// The companion server's SQLite database: each player's best score for the leaderboard and
// every statistics event with its query parameters. CompanionServer calls it from
// httplib's worker threads; every call takes the store's lock. Prepared statements only.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "online/LeaderBoardRecords.h"

struct sqlite3;

class LeaderboardStore {
public:
    static constexpr int TOP_COUNT = 10;

    LeaderboardStore() = default;
    ~LeaderboardStore();
    LeaderboardStore(const LeaderboardStore&) = delete;
    LeaderboardStore& operator=(const LeaderboardStore&) = delete;

    // Opens (creating when absent) the database and its tables. False with a message.
    bool Open(const std::string& path, std::string& error);

    // Keeps the better of the stored and the given grade (with that upload's level and
    // country) for a player with an id, and returns the player's rank (1-based); an empty
    // facebookId is ranked behind every stored equal score and not stored. -1 on a
    // database failure.
    int Upload(const std::string& facebookId, int grade, const std::string& level, const std::string& country);

    // The best TOP_COUNT players in rank order (ties: who reached the score first); the
    // access token is always empty. False on a database failure.
    bool TopTen(std::vector<PersonInfo>& out);

    // Stores one statistics event: its raw query and its parameters in the given order.
    bool AddEvent(const std::string& query, const std::vector<std::pair<std::string, std::string>>& params);

    // For tests and operators: counts of rows.
    int PlayerCount();
    int EventCount();

private:
    bool Exec(const char* sql);
    int Count(const char* sql);

    sqlite3* _db = nullptr;
    std::mutex _lock;
};
