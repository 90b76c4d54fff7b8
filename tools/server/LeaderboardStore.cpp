/*
 * Keeps one best row per player, derives ranks from it on demand, and logs statistics events with
 * their parameters. Ranks are not stored: an upload writes through the upsert, reads back the row
 * that won and counts the rows ahead of it, in one transaction. The order is grade first, then the
 * achieved number, so RANK_QUERY, TOP_QUERY and the upsert must agree on it.
 */
#include "LeaderboardStore.h"

#include <ctime>

#include "SqlDialect.h"
#include "online/EncryptUtil.h"

// The comparison is strict, so an equal grade leaves achieved alone and the player keeps the
// earlier place in a tie. The name is not updated either, as it follows from the id.
LeaderboardStore::LeaderboardStore(db::Database& database)
    : _db(database),
      // One statement decides against the stored row, so two uploads racing for one
      // player (in one process or several) keep the higher grade. A new order number is
      // drawn even when the grade is not better; the gap does no harm.
      _upsert(std::string("INSERT INTO players (facebook_id, name, head, grade, level, country, achieved) "
                          "VALUES ($1, $2, '', $3, $4, $5, ") +
              SqlDialect::NextAchieved(database.engine()) +
              ") ON CONFLICT (facebook_id) DO UPDATE SET grade = excluded.grade, level = excluded.level, "
              "country = excluded.country, achieved = excluded.achieved WHERE excluded.grade > players.grade") {}

int LeaderboardStore::Upload(const std::string& facebookId, int grade, const std::string& level,
                             const std::string& country) {
    db::Lease c = _db.Acquire();
    if (!c) return -1;
    if (facebookId.empty()) {
        // Counts equal grades too: with 90, 80 and 80 stored, an upload of 80 gets 3 + 1 = 4.
        const db::Result rank = c->Run("SELECT COUNT(*) FROM players WHERE grade >= $1", {static_cast<long long>(grade)});
        return rank.ok() && rank.rows() == 1 ? static_cast<int>(rank.Int(0, 0)) + 1 : -1;
    }
    // No social service here to ask for a name: a stable short one from the id.
    const std::string name = "Player " + EncryptUtil::MD5(facebookId).substr(0, 6);
    int result = -1;
    const char* lock = SqlDialect::TakeTurns(_db.engine());
    const bool stored = db::InTransaction(*c, [&](db::Connection& t, bool& retry) {
        if (lock) {
            const db::Result locked = t.Run(lock, {SqlDialect::BOARD_LOCK});
            if (!locked.ok()) {
                retry = locked.retryable();
                return false;
            }
        }
        const db::Result up = t.Run(_upsert, {std::string_view(facebookId), std::string_view(name), static_cast<long long>(grade),
                                              std::string_view(level), std::string_view(country)});
        if (!up.ok()) {
            retry = up.retryable();
            return false;
        }
        // The upsert may have kept an older, better row, so the rank is taken from what is stored:
        // a player with 90 who uploads 70 gets the rank of 90.
        const db::Result best = t.Run("SELECT grade, achieved FROM players WHERE facebook_id = $1", {std::string_view(facebookId)});
        if (!best.ok() || best.rows() != 1) {
            retry = best.retryable();
            return false;
        }
        const db::Result rank = t.Run(RANK_QUERY, {best.Int(0, 0), best.Int(0, 1)});
        if (!rank.ok() || rank.rows() != 1) {
            retry = rank.retryable();
            return false;
        }
        // The query counts the rows ahead, so the leader has 0 and rank 1. With 90, 80 and 80
        // stored, the later 80 has 1 + 1 ahead and rank 3.
        result = static_cast<int>(rank.Int(0, 0)) + 1;
        return true;
    });
    return stored ? result : -1;
}

// The column numbers follow the select list of TOP_QUERY and the rank follows its sort order, so a
// change there must be matched here. On failure out is left empty.
bool LeaderboardStore::TopTen(std::vector<PersonInfo>& out) {
    out.clear();
    db::Lease c = _db.Acquire();
    if (!c) return false;
    const db::Result top = c->Run(TOP_QUERY, {static_cast<long long>(TOP_COUNT)});
    if (!top.ok()) return false;
    for (int r = 0; r < top.rows(); ++r) {
        PersonInfo p;
        p.facebookId = top.Text(r, 0);
        p.grade = static_cast<int>(top.Int(r, 1));
        p.level = top.Text(r, 2);
        p.country = top.Text(r, 3);
        p.name = top.Text(r, 4);
        p.head = top.Text(r, 5);
        p.rank = r + 1;
        out.push_back(std::move(p));
    }
    return true;
}

bool LeaderboardStore::AddEvent(const std::string& query, const std::vector<std::pair<std::string, std::string>>& params) {
    db::Lease c = _db.Acquire();
    if (!c) return false;
    const long long now = static_cast<long long>(std::time(nullptr));
    return db::InTransaction(*c, [&](db::Connection& t, bool& retry) {
        // The event goes first because event_params refers to its id. One failed parameter fails
        // the whole event, so no event is stored with half its parameters.
        const db::Result event = t.Run("INSERT INTO events (received_at, query) VALUES ($1, $2) RETURNING id",
                                       {now, std::string_view(query)});
        if (!event.ok() || event.rows() != 1) {
            retry = event.retryable();
            return false;
        }
        const long long id = event.Int(0, 0);
        // The index is stored as position, which keeps the order and lets a repeated name stand
        // twice: a=1 and a=2 become positions 0 and 1.
        for (std::size_t i = 0; i < params.size(); ++i) {
            const db::Result param = t.Run("INSERT INTO event_params (event_id, position, name, value) VALUES ($1, $2, $3, $4)",
                                           {id, static_cast<long long>(i), std::string_view(params[i].first),
                                            std::string_view(params[i].second)});
            if (!param.ok()) {
                retry = param.retryable();
                return false;
            }
        }
        return true;
    });
}

// Takes a statement without parameters that returns one number. -1 means failure, so an empty
// table, 0, can be told apart from it.
int LeaderboardStore::Count(const char* sql) {
    db::Lease c = _db.Acquire();
    if (!c) return -1;
    const db::Result r = c->Run(sql);
    return r.ok() && r.rows() == 1 ? static_cast<int>(r.Int(0, 0)) : -1;
}

int LeaderboardStore::PlayerCount() { return Count("SELECT COUNT(*) FROM players"); }
int LeaderboardStore::EventCount() { return Count("SELECT COUNT(*) FROM events"); }
