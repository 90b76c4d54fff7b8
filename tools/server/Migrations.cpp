/*
 * Brings a database from its recorded schema version up to a wanted one by running the missing
 * steps of a fixed list. Apply takes the schema lock, reads the version, runs the newer steps in
 * list order and records each in schema_version, all in one transaction, so a failure anywhere
 * undoes the whole upgrade. Each step has SQL for both engines and optional SQL for just one, with
 * placeholders such as {int} that SqlDialect::Ddl turns into the engine's own types.
 */
#include "Migrations.h"

#include <ctime>

#include "SqlDialect.h"

namespace {

// The list of schema changes. Append only.
const Migrations::Step STEPS[] = {
    {1, "the leaderboard, statistics, identity and house-ad tables",
     "CREATE TABLE IF NOT EXISTS players ("
     "  facebook_id TEXT PRIMARY KEY,"
     "  name TEXT NOT NULL,"
     "  head TEXT NOT NULL DEFAULT '',"
     "  grade {int} NOT NULL,"
     "  level TEXT NOT NULL,"
     "  country TEXT NOT NULL,"
     "  achieved {int} NOT NULL);"
     "CREATE INDEX IF NOT EXISTS players_order ON players (grade DESC, achieved ASC);"
     "CREATE TABLE IF NOT EXISTS events ("
     "  id {id},"
     "  received_at {int} NOT NULL,"
     "  query TEXT NOT NULL);"
     "CREATE TABLE IF NOT EXISTS event_params ("
     "  event_id {int} NOT NULL REFERENCES events (id),"
     "  position {int} NOT NULL,"
     "  name TEXT NOT NULL,"
     "  value TEXT NOT NULL);"
     "CREATE TABLE IF NOT EXISTS ad_fills ("
     "  id TEXT PRIMARY KEY,"
     "  filled_at {int} NOT NULL,"
     "  format TEXT NOT NULL,"
     "  unit TEXT NOT NULL,"
     "  app TEXT NOT NULL,"
     "  placement TEXT NOT NULL,"
     "  creative_id TEXT NOT NULL);"
     "CREATE TABLE IF NOT EXISTS ad_events ("
     "  id {id},"
     "  fill_id TEXT NOT NULL REFERENCES ad_fills (id),"
     "  event TEXT NOT NULL,"
     "  received_at {int} NOT NULL);"
     "CREATE INDEX IF NOT EXISTS ad_events_fill ON ad_events (fill_id);"
     "CREATE TABLE IF NOT EXISTS accounts ("
     "  user_id TEXT PRIMARY KEY,"
     "  name TEXT NOT NULL,"
     "  name_key TEXT NOT NULL UNIQUE,"
     "  code_hash TEXT NOT NULL,"
     "  demo {int} NOT NULL DEFAULT 0,"
     "  created_at {int} NOT NULL);"
     "CREATE TABLE IF NOT EXISTS access_tokens ("
     "  token_hash TEXT PRIMARY KEY,"
     "  user_id TEXT NOT NULL REFERENCES accounts (user_id),"
     "  created_at {int} NOT NULL);",
     nullptr, nullptr},
    // The order scores were reached in, drawn by replicas at once without racing
    // (MAX(achieved)+1 would give two of them the same number); an event's parameters
    // found without a scan.
    {2, "the order in which scores were reached, and the event parameters' index",
     "CREATE INDEX IF NOT EXISTS event_params_event ON event_params (event_id, position);",
     "CREATE INDEX IF NOT EXISTS players_achieved ON players (achieved);",
     "CREATE SEQUENCE IF NOT EXISTS players_achieved;"
     "SELECT setval('players_achieved', (SELECT COALESCE(MAX(achieved), 0) + 1 FROM players), false);"},
    // Failed logins counted for every replica alike (they were kept in each process's memory).
    {3, "the login tries",
     "CREATE TABLE IF NOT EXISTS login_tries ("
     "  id {id},"
     "  name_key TEXT NOT NULL,"
     "  tried_at {int} NOT NULL);"
     "CREATE INDEX IF NOT EXISTS login_tries_name ON login_tries (name_key, tried_at);"
     "CREATE INDEX IF NOT EXISTS login_tries_time ON login_tries (tried_at);",
     nullptr, nullptr},
};

}  // namespace

// Reads the last entry, so the list must stay in ascending order of version.
int Migrations::Latest() { return STEPS[sizeof STEPS / sizeof STEPS[0] - 1].version; }

// Returns 0 for a database without the table or with an empty one, and -1 when a query fails. The
// catalogue is asked first because selecting from a missing table is an error, which in PostgreSQL
// would also abort the transaction Apply runs this in.
int Migrations::Version(db::Connection& c) {
    const db::Result found = c.Run(c.engine() == db::Engine::Sqlite
                                       ? "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'"
                                       : "SELECT COUNT(*) FROM pg_catalog.pg_tables WHERE schemaname = current_schema() "
                                         "AND tablename = 'schema_version'");
    if (!found.ok()) return -1;
    if (found.Int(0, 0) == 0) return 0;
    // Only the highest number counts, so a step added later with a lower version would be skipped
    // on databases already past it.
    const db::Result version = c.Run("SELECT COALESCE(MAX(version), 0) FROM schema_version");
    return version.ok() ? static_cast<int>(version.Int(0, 0)) : -1;
}

bool Migrations::Apply(db::Database& database, std::string& error, int upTo) {
    // A negative upTo means every step; a smaller number stops at that version.
    if (upTo < 0) upTo = Latest();
    db::Lease lease = database.Acquire();
    if (!lease) {
        error = "cannot reach the database";
        return false;
    }
    const db::Engine engine = database.engine();
    const bool done = db::InTransaction(*lease, [&](db::Connection& c, bool& retry) {
        // Clears the message of an earlier attempt, so that a successful retry does not leave an
        // old error behind.
        error.clear();
        auto failed = [&](const db::Result& r, const std::string& what) {
            error = what + ": " + r.error();
            retry = r.retryable();
            return false;
        };
        // Taken before the version is read: of two servers starting together, the second waits,
        // then sees the version the first one recorded and finds nothing left to do. Reading first
        // would let both run the same steps.
        if (const char* lock = SqlDialect::TakeTurns(engine)) {
            const db::Result locked = c.Run(lock, {SqlDialect::SCHEMA_LOCK});
            if (!locked.ok()) return failed(locked, "cannot lock the schema");
        }
        const db::Result table = c.Script(SqlDialect::Ddl(
            engine, "CREATE TABLE IF NOT EXISTS schema_version (version {int} PRIMARY KEY, applied_at {int} NOT NULL)"));
        if (!table.ok()) return failed(table, "cannot make the schema_version table");
        const int current = Version(c);
        if (current < 0) {
            error = "cannot read the schema version";
            return false;
        }
        // Refused whatever upTo says, because this server does not know what the later steps
        // changed.
        if (current > Latest()) {
            error = "the database has schema version " + std::to_string(current) + ", newer than this server's " +
                    std::to_string(Latest()) + ": run a newer pelmora-server";
            return false;
        }
        for (const Step& step : STEPS) {
            // At version 1 with upTo 3, steps 2 and 3 run. At version 3 with upTo 2 nothing runs,
            // as there is no way back down.
            if (step.version <= current || step.version > upTo) continue;
            const char* own = engine == db::Engine::Sqlite ? step.sqlite : step.postgres;
            // The shared SQL comes first, so the engine's own part can build on its tables; a null
            // part is skipped. In step 2 the PostgreSQL part starts the sequence behind the stored
            // rows: with a highest achieved of 41 the next number drawn is 42, and with no players
            // it is 1.
            for (const char* ddl : {step.both, own}) {
                if (!ddl) continue;
                const db::Result applied = c.Script(SqlDialect::Ddl(engine, ddl));
                if (!applied.ok()) {
                    return failed(applied, "cannot apply schema version " + std::to_string(step.version) + " (" + step.what + ")");
                }
            }
            // Recorded right after its SQL and in the same transaction, so a version is listed
            // exactly when its changes are in place. The primary key refuses a second record of
            // the same version.
            const db::Result noted = c.Run("INSERT INTO schema_version (version, applied_at) VALUES ($1, $2)",
                                           {static_cast<long long>(step.version), static_cast<long long>(std::time(nullptr))});
            if (!noted.ok()) return failed(noted, "cannot record schema version " + std::to_string(step.version));
        }
        return true;
    });
    // The transaction can also fail outside the body, for instance at the commit, where no message
    // was set; the caller still gets a text to show.
    if (!done && error.empty()) error = "cannot update the database schema";
    return done;
}
