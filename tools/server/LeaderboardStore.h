// The companion server's leaderboard and statistics rows: each player's best score and
// every statistics event with its query parameters, in the server's db::Database.
// CompanionServer calls it from httplib's worker threads, and several server processes may
// share one PostgreSQL database: each write is one transaction, an upload one atomic upsert.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Database.h"
#include "online/LeaderBoardRecords.h"

class LeaderboardStore {
public:
    static constexpr int TOP_COUNT = 10;
    // The two reads of the board, for checks of their query plans: rows ranked before
    // ($1 grade, $2 achieved) as two range counts over the index players_order, and the
    // best $1 rows in its order.
    static constexpr const char* RANK_QUERY =
        "SELECT (SELECT COUNT(*) FROM players WHERE grade > $1) + "
        "(SELECT COUNT(*) FROM players WHERE grade = $1 AND achieved < $2)";
    static constexpr const char* TOP_QUERY =
        "SELECT facebook_id, grade, level, country, name, head FROM players ORDER BY grade DESC, achieved ASC LIMIT $1";

    // The database (already migrated) is not owned and must outlive the store.
    explicit LeaderboardStore(db::Database& database);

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
    int Count(const char* sql);

    db::Database& _db;
    std::string _upsert;
};
