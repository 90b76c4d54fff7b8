/*
 * Compares what a load run recorded in its ledger with what the database holds, one kind of record
 * after another. For most kinds the rows are reduced by SQL to a key and a count, which are
 * matched against the ledger's keys; grades are compared by value instead. Run leaves one Finding
 * per kind, and passed and Text only read those, so Run has to come first. A read error ends Run
 * early and keeps the findings made so far, so its return value must be looked at before passed.
 */
#include "StoreCheck.h"

#include <map>
#include <memory>

#include "Database.h"

namespace {

// The statistics parameter that carries an event's marker.
constexpr const char* MARKER_PARAM = "marker";

// A key answered 200 counts once; one that got another answer or none may be stored once.
void Tally(StoreCheck::Finding& f, const std::map<std::string, int>& sent, const std::map<std::string, long long>& stored) {
    // Walks the sent keys first. A key answered 200 and stored twice raises answered and
    // duplicated, but neither storedOnce nor lost; one without a 200 answer that is not stored
    // raises nothing.
    for (const auto& [key, status] : sent) {
        const auto it = stored.find(key);
        const long long n = it == stored.end() ? 0 : it->second;
        if (status == 200) {
            ++f.answered;
            if (n == 1) ++f.storedOnce;
            if (n == 0) ++f.lost;
        } else if (n == 1) {
            ++f.unansweredStored;
        }
        if (n > 1) ++f.duplicated;
    }
    // The reverse direction finds stored keys the ledger does not know, so callers must narrow the
    // rows to this run beforehand.
    for (const auto& [key, n] : stored) {
        if (!sent.count(key)) ++f.unexpected;
    }
}

// Expects the count in the last column and one or two key columns before it. Two are joined by a
// space: a row (f1, shown, 2) becomes "f1 shown" with 2. The ledger's keys must have the same form
// for Tally to match them.
bool Counts(db::Connection& c, std::string_view sql, const std::vector<db::Param>& params,
            std::map<std::string, long long>& out, std::string& error) {
    const db::Result r = c.Run(sql, params);
    if (!r.ok()) {
        error = r.error();
        return false;
    }
    for (int i = 0; i < r.rows(); ++i) {
        std::string key = r.Text(i, 0);
        if (r.columns() > 2) key += " " + r.Text(i, 1);
        out[key] += r.Int(i, r.columns() - 1);
    }
    return true;
}

}  // namespace

bool StoreCheck::Run(const std::string& dbTarget, const LoadLedger& ledger, std::string& error) {
    _findings.clear();
    std::string openError;
    std::unique_ptr<db::Database> database = db::Database::Open(dbTarget, openError, 1);
    if (!database) {
        error = "cannot open " + db::Database::Redacted(dbTarget) + ": " + openError;
        return false;
    }
    // Declared after the database, so the lease is given up before the database is destroyed.
    db::Lease c = database->Acquire();
    if (!c) {
        error = "cannot reach " + db::Database::Redacted(dbTarget);
        return false;
    }
    std::string sqlError;
    // Holds sqlError by reference and so reports the text set just before the call. It returns
    // false so that callers can return its result directly.
    auto failed = [&](const char* what) {
        error = std::string("reading ") + what + ": " + sqlError;
        return false;
    };

    // Statistics events: one events row each, found through its marker parameter.
    {
        const std::string pattern = ledger.EventPattern();
        std::map<std::string, long long> stored;
        if (!Counts(*c,
                    "SELECT value, COUNT(*) FROM event_params WHERE name = $1 AND value LIKE $2 GROUP BY value",
                    {std::string_view(MARKER_PARAM), std::string_view(pattern)}, stored, sqlError)) {
            return failed("events");
        }
        Finding f{"events"};
        Tally(f, ledger.events, stored);
        _findings.push_back(f);
    }

    // Grades: the stored best must be the best answered 200. A higher one is allowed only
    // when an upload that got no answer carried it.
    {
        const db::Result r = c->Run("SELECT facebook_id, grade FROM players");
        if (!r.ok()) {
            sqlError = r.error();
            return failed("players");
        }
        // Holds all players, including those of other runs; only the ledger's identities are
        // looked up, so the others do not count as unexpected.
        std::map<std::string, long long> grades;
        for (int i = 0; i < r.rows(); ++i) grades[r.Text(i, 0)] = r.Int(i, 1);
        Finding f{"grades"};
        for (const LoadLedger::Identity& id : ledger.identities) {
            const auto it = grades.find(id.userId);
            const bool has = it != grades.end();
            const long long g = has ? it->second : 0;
            // With maxAnswered 300 and maxSent 350, a stored 300 is storedOnce, 250 or no row is
            // lost, 350 is unansweredStored and 400 is unexpected. An identity with maxAnswered 0
            // is not counted as answered, but a grade stored for it is still held against maxSent
            // below.
            if (id.maxAnswered > 0) {
                ++f.answered;
                if (has && g == id.maxAnswered) ++f.storedOnce;
                if (!has || g < id.maxAnswered) ++f.lost;
            }
            if (has && g > id.maxAnswered) {
                if (g <= id.maxSent) {
                    ++f.unansweredStored;
                } else {
                    ++f.unexpected;
                }
            }
        }
        _findings.push_back(f);
    }

    // Uploads without identity are ranked, never stored.
    {
        const std::string pattern = ledger.AnonymousPattern();
        std::map<std::string, long long> stored;
        if (!Counts(*c, "SELECT country, COUNT(*) FROM players WHERE country LIKE $1 GROUP BY country",
                    {std::string_view(pattern)}, stored, sqlError)) {
            return failed("anonymous uploads");
        }
        Finding f{"anonymous uploads"};
        for (const auto& [key, status] : ledger.anonymous) {
            if (status == 200) ++f.answered;
        }
        // Adds rows rather than distinct keys, so one country value found in three rows counts as
        // three unexpected.
        for (const auto& [key, n] : stored) f.unexpected += n;
        f.storedOnce = f.answered;  // nothing to store: none can be lost
        _findings.push_back(f);
    }

    // Ad fills and their events, from this run's start on.
    {
        // Rows stamped before this are not read, so startedAt must use the same unit and clock as
        // filled_at and received_at. A fill of ours stamped earlier would count as lost.
        const long long since = ledger.startedAt;
        std::map<std::string, long long> fills;
        if (!Counts(*c, "SELECT id, COUNT(*) FROM ad_fills WHERE filled_at >= $1 GROUP BY id", {since}, fills,
                    sqlError)) {
            return failed("ad fills");
        }
        // Fills of other clients in the same time are none of ours.
        for (auto it = fills.begin(); it != fills.end();) {
            // Both branches yield the next valid iterator; erasing invalidates the current one, so
            // the loop header must not advance it.
            it = ledger.fills.count(it->first) ? std::next(it) : fills.erase(it);
        }
        Finding f{"ad fills"};
        std::map<std::string, int> answered;
        // The ledger's fills are all treated as answered 200, so a missing one counts as lost.
        // Foreign ids were removed above, which leaves unexpected at 0 for this kind.
        for (const auto& [id, one] : ledger.fills) answered[id] = 200;
        Tally(f, answered, fills);
        _findings.push_back(f);

        std::map<std::string, long long> events;
        if (!Counts(*c,
                    "SELECT fill_id, event, COUNT(*) FROM ad_events WHERE received_at >= $1 GROUP BY fill_id, event",
                    {since}, events, sqlError)) {
            return failed("ad events");
        }
        for (auto it = events.begin(); it != events.end();) {
            // Cuts the joined key at its first space to get the fill id back, which relies on ids
            // without spaces. An event of one of our fills that the ledger lacks stays in and
            // becomes unexpected.
            const std::string fill = it->first.substr(0, it->first.find(' '));
            it = ledger.fills.count(fill) ? std::next(it) : events.erase(it);
        }
        Finding e{"ad events"};
        Tally(e, ledger.adEvents, events);
        _findings.push_back(e);
    }
    return true;
}

bool StoreCheck::passed() const {
    // No findings means nothing was compared, which must not read as a pass.
    if (_findings.empty()) return false;
    for (const Finding& f : _findings) {
        // unansweredStored is left out on purpose: a request without a 200 answer may still have
        // been stored once.
        if (f.lost || f.duplicated || f.unexpected) return false;
    }
    return true;
}

std::string StoreCheck::Text() const {
    std::string out;
    for (const Finding& f : _findings) {
        // Must match the kind text set in Run, or this kind would be printed with the general
        // line.
        if (f.kind == "anonymous uploads") {
            out += "check " + f.kind + ": " + std::to_string(f.answered) + " answered 200, " + std::to_string(f.unexpected) +
                   " stored (none may be)\n";
            continue;
        }
        out += "check " + f.kind + ": " + std::to_string(f.answered) + " answered 200, " + std::to_string(f.storedOnce) +
               " stored as answered, " + std::to_string(f.lost) + " lost, " + std::to_string(f.duplicated) +
               " duplicated, " + std::to_string(f.unexpected) + " unexpected, " + std::to_string(f.unansweredStored) +
               " stored without a 200 answer\n";
    }
    out += passed() ? "check passed: nothing lost, nothing stored twice\n" : "check FAILED\n";
    return out;
}
