/*
 * Keeps settings in a SQLite table with a full copy in memory: reads touch only the copy, while a
 * write changes the copy first and then runs a prepared statement on the file. Opening runs from
 * Open through OpenInFolder and OpenFile to TryOpen, which sets up the connection, checks the file
 * and its schema, prepares the statements and fills the cache, in that order. Its status steers
 * recovery: BadFile lets OpenFile move the file aside and try once more, Failed leaves the file
 * where it is. Close undoes an attempt, finished or not, so the same object can try again.
 */
#include "platform/SqliteSettingsStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/PersistentStorage.h"

namespace {

// Must equal the user_version set in SQL_CREATE. If only this one were raised to 2, a file made
// now would be stamped 1 and the next open would move it aside as a wrong schema.
constexpr int SCHEMA_VERSION = 1;
// Stored in the kind column; the value column has no declared type, so SQLite keeps
// each value exactly as bound.
constexpr int KIND_INT = 0;
// These numbers are stored in existing files, so changing one makes LoadCache misread or skip the
// rows already written.
constexpr int KIND_FLOAT = 1;
constexpr int KIND_TEXT = 2;

// Fixed statements only: keys and values always go through bound parameters.
constexpr const char* SQL_CREATE =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID;"
    "PRAGMA user_version = 1;"
    "COMMIT;";
constexpr const char* SQL_SELECT_ALL = "SELECT key, kind, value FROM settings";
// A key has one row whatever its type: writing a text over an int replaces kind and value
// together, as the cache does.
constexpr const char* SQL_UPSERT =
    "INSERT INTO settings (key, kind, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
constexpr const char* SQL_DELETE = "DELETE FROM settings WHERE key = ?1";
constexpr const char* SQL_DELETE_ALL = "DELETE FROM settings";

// With the error_code overload nothing is thrown, and a path that cannot be examined counts as
// absent.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// Adds the connection's own message when it says more than the general text for rc. Call it before
// another SQLite call on db, which may replace that message.
std::string ErrorText(sqlite3* db, int rc) {
    std::string text = sqlite3_errstr(rc);
    if (db) {
        const char* detail = sqlite3_errmsg(db);
        if (detail && text != detail) text = text + " (" + detail + ")";
    }
    return text;
}

// Runs a fixed statement and returns the first column of its first row as text.
int QueryText(sqlite3* db, const char* sql, std::string& out) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(stmt);
    // A statement that yields no row still succeeds and leaves out empty; rows after the first are
    // not read.
    out.clear();
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        // The text belongs to the statement, so it is copied before the finalize below.
        if (text) out.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
        rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
        rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    return rc;
}

// SQLITE_STATIC makes SQLite keep the pointer instead of copying, so the text must outlive the
// step. Write runs the step and clears the bindings before the setter returns.
void BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    // A default-made string_view has no data pointer, and a null pointer binds NULL.
    sqlite3_bind_text(stmt, index, text.data() ? text.data() : "", static_cast<int>(text.size()), SQLITE_STATIC);
}

// Moves the database and its -wal/-shm next to it under a dated name, so nothing is
// destroyed and the fresh store does not replay the old log.
bool MoveAside(const std::string& path, std::string& target, std::string& why) {
    const std::string base = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    target = base;
    // Two moves within the same second get different names: if base is taken, base-2 is tried,
    // then base-3. A leftover -wal also makes a name taken, as SQLite would pair it with the moved
    // database.
    for (int n = 2; FileExists(target) || FileExists(target + "-wal"); ++n) target = base + "-" + std::to_string(n);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const std::string from = path + suffix;
        // The side files exist only in some journal modes or after an unclean end, so a missing
        // one is normal.
        if (!FileExists(from)) continue;
        std::error_code ec;
        std::filesystem::rename(from, target + suffix, ec);
        if (ec) {
            why = "cannot rename " + from + ": " + ec.message();
            return false;
        }
    }
    return true;
}

}  // namespace

SqliteSettingsStore::SqliteSettingsStore(std::string path) : _path(std::move(path)) {}

SqliteSettingsStore::~SqliteSettingsStore() { Close(); }

// Works after an attempt that stopped at any step, and when called twice, because finalizing a
// null statement does nothing and the pointers are cleared. The cache is emptied so that a second
// TryOpen does not add to rows loaded by the first.
void SqliteSettingsStore::Close() {
    for (sqlite3_stmt** stmt : {&_upsert, &_delete, &_deleteAll}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    if (_db) sqlite3_close_v2(_db);
    _db = nullptr;
    _cache.DeleteAll();
}

std::unique_ptr<ISettingsStore> SqliteSettingsStore::Open(const std::string& folder) {
    std::string why;
    if (auto store = OpenInFolder(folder.empty() ? DataFolder::Path() : folder, why)) return store;
    Log::Error("settings: %s; settings are kept in memory only and will be lost at exit", why.c_str());
    return std::make_unique<MemorySettingsStore>();
}

std::unique_ptr<SqliteSettingsStore> SqliteSettingsStore::OpenInFolder(const std::string& folder, std::string& error) {
    if (!DataFolder::Ensure(folder, &error)) return nullptr;
    std::string path = folder;
    // Both "/data" and "/data/" lead to "/data/settings.db".
    if (path.back() != '/') path += '/';
    path += FILE_NAME;
    if (auto store = OpenFile(path)) return store;
    // OpenFile has already logged the detailed cause, so the caller gets only the path.
    error = "no usable database at " + path;
    return nullptr;
}

std::unique_ptr<SqliteSettingsStore> SqliteSettingsStore::OpenFile(const std::string& path) {
    std::unique_ptr<SqliteSettingsStore> store(new SqliteSettingsStore(path));
    std::string why;
    OpenStatus status = store->TryOpen(why);
    if (status == OpenStatus::Ok) return store;
    // The connection must be gone before MoveAside renames the files it holds open.
    store->Close();

    if (status == OpenStatus::BadFile) {
        std::string target, moveError;
        if (!MoveAside(path, target, moveError)) {
            Log::Error("settings: %s is not a usable settings database (%s) and could not be moved aside: %s",
                       path.c_str(), why.c_str(), moveError.c_str());
            return nullptr;
        }
        Log::Error("settings: %s is corrupt or not a settings database (%s); moved it to %s and starting with "
                   "fresh settings",
                   path.c_str(), why.c_str(), target.c_str());
        // The path is now free, so this attempt starts from a new, empty file. There is no third
        // attempt: whatever status comes back, the reason in why is the one from this try.
        status = store->TryOpen(why);
        if (status == OpenStatus::Ok) return store;
        store->Close();
    }
    Log::Error("settings: cannot open %s: %s", path.c_str(), why.c_str());
    return nullptr;
}

SqliteSettingsStore::OpenStatus SqliteSettingsStore::TryOpen(std::string& why) {
    // Taken before the open calls below create the file, since classify needs to know whether it
    // was there at the start.
    const bool existed = FileExists(_path);
    // Opening makes files (the database, its -wal and -shm) and may move a bad one aside.
    PersistentStorage::Default().MarkChanged();
    // Only damage to the file itself justifies moving it aside; a busy or failing disk
    // must not cost the player their progress, so those give up for this run instead.
    auto classify = [&](int rc) {
        // The low byte is the primary code and the higher bits give the detail: 1032 & 0xff is 8,
        // SQLITE_READONLY. A file that may not be written is treated like a damaged one, because
        // the store could not save to it.
        switch (rc & 0xff) {
            case SQLITE_NOTADB:
            case SQLITE_CORRUPT:
            case SQLITE_PERM:
            case SQLITE_READONLY:
                return OpenStatus::BadFile;
            case SQLITE_CANTOPEN:
                // An existing file that cannot be opened is itself the obstacle and can be moved.
                // If there was none, the trouble lies in the folder, and moving files would not
                // help.
                return existed ? OpenStatus::BadFile : OpenStatus::Failed;
            default:
                return OpenStatus::Failed;
        }
    };
    // Reads the message from _db, so it has to run before Close.
    auto fail = [&](int rc, const char* step) {
        why = std::string(step) + ": " + ErrorText(_db, rc);
        return classify(rc);
    };

    // The store keeps the login's access token: only its owner may read it. SQLite gives
    // its -wal and -shm files the database file's mode, so that one is enough.
    const int fd = ::open(_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A failure here is left for sqlite3_open_v2 to report. The fchmod is for a file that already
    // existed, as the mode passed to open applies only when it creates one. SQLite accepts the
    // resulting zero-length file as an empty database.
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    // SQLite usually hands back a connection even when opening fails; it stays in _db for the
    // error text and is released by Close.
    int rc = sqlite3_open_v2(_path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "open");
    // A lock held by another connection is waited for up to 2000 ms. After that the step fails
    // with SQLITE_BUSY, which classify turns into Failed, so the file stays in place.
    sqlite3_busy_timeout(_db, 2000);
    // SQLite can fall back to a read-only connection and still report success, so this has to be
    // asked for separately.
    if (sqlite3_db_readonly(_db, "main") == 1) {
        why = "the file cannot be written";
        return OpenStatus::BadFile;
    }

    std::string text;
    rc = QueryText(_db, "PRAGMA journal_mode = WAL", text);
    if (rc != SQLITE_OK) return fail(rc, "journal mode");
    if (text != "wal") Log::Info("settings: %s runs in journal mode '%s', not WAL", _path.c_str(), text.c_str());
    // In WAL mode a commit has been written to the -wal file when it returns; NORMAL
    // only skips the fsync, so a killed process loses nothing (only a power cut could
    // lose the last commits, never corrupt the file).
    rc = QueryText(_db, "PRAGMA synchronous = NORMAL", text);
    if (rc != SQLITE_OK) return fail(rc, "synchronous");

    rc = QueryText(_db, "PRAGMA quick_check", text);
    if (rc != SQLITE_OK) return fail(rc, "quick check");
    // Damage is reported as result rows while the statement itself succeeds, so the text has to be
    // compared as well as rc. Only the first problem found ends up in why.
    if (text != "ok") {
        why = "quick check failed: " + text;
        return OpenStatus::BadFile;
    }

    // Has to come before the statements are prepared, because in a new file it creates the table
    // they refer to.
    const OpenStatus schema = CheckSchema(why);
    if (schema != OpenStatus::Ok) return schema;

    struct Prepared {
        const char* sql;
        sqlite3_stmt** stmt;
    };
    for (const Prepared& p : {Prepared{SQL_UPSERT, &_upsert}, Prepared{SQL_DELETE, &_delete},
                              Prepared{SQL_DELETE_ALL, &_deleteAll}}) {
        rc = sqlite3_prepare_v3(_db, p.sql, -1, SQLITE_PREPARE_PERSISTENT, p.stmt, nullptr);
        if (rc != SQLITE_OK) {
            why = "wrong schema: " + ErrorText(_db, rc);
            // Preparing checks table and column names, so a plain SQLITE_ERROR means the table
            // does not have the expected shape, for instance a file stamped version 1 without a
            // settings table. classify alone would call that Failed and leave the file in the way
            // on every start.
            return (rc & 0xff) == SQLITE_ERROR ? OpenStatus::BadFile : classify(rc);
        }
    }
    if (!LoadCache(why)) return OpenStatus::BadFile;
    return OpenStatus::Ok;
}

// Version 1 is accepted as it is. Version 0 with no tables is a new file and gets the table;
// version 0 with tables, or any other number, belongs to something else and is BadFile.
SqliteSettingsStore::OpenStatus SqliteSettingsStore::CheckSchema(std::string& why) {
    std::string text;
    int rc = QueryText(_db, "PRAGMA user_version", text);
    if (rc != SQLITE_OK) {
        why = "schema version: " + ErrorText(_db, rc);
        return OpenStatus::Failed;
    }
    const int version = std::atoi(text.c_str());
    if (version == SCHEMA_VERSION) return OpenStatus::Ok;
    if (version != 0) {
        why = "wrong schema: version " + text + ", expected " + std::to_string(SCHEMA_VERSION);
        return OpenStatus::BadFile;
    }
    // SQLite reports user_version 0 for every database that never set it, so an empty file can
    // only be told from a foreign one by counting its schema entries.
    rc = QueryText(_db, "SELECT count(*) FROM sqlite_master", text);
    if (rc != SQLITE_OK) {
        why = "schema: " + ErrorText(_db, rc);
        return OpenStatus::Failed;
    }
    if (text != "0") {
        why = "wrong schema: the file holds other tables";
        return OpenStatus::BadFile;
    }
    char* error = nullptr;
    rc = sqlite3_exec(_db, SQL_CREATE, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        why = std::string("cannot create the table: ") + (error ? error : sqlite3_errstr(rc));
        sqlite3_free(error);
        // sqlite3_exec stops at the first statement that fails, which may leave the transaction
        // from BEGIN open. If BEGIN itself failed, this has nothing to undo and its result is
        // ignored.
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return OpenStatus::Failed;
    }
    return OpenStatus::Ok;
}

bool SqliteSettingsStore::LoadCache(std::string& why) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(_db, SQL_SELECT_ALL, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        why = "wrong schema: " + ErrorText(_db, rc);
        return false;
    }
    int skipped = 0;
    // Ends on anything but a row; rc then tells a complete read (SQLITE_DONE) from one broken off
    // by an error.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        if (!keyText) {
            ++skipped;
            continue;
        }
        // Points into memory that SQLite reuses at the next step; the cache makes its own copy of
        // the key before that.
        const std::string_view key(keyText, static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
        const int kind = sqlite3_column_int(stmt, 1);
        // Read before the value is fetched, since fetching it as another type may convert it and
        // change the answer.
        const int type = sqlite3_column_type(stmt, 2);
        if (kind == KIND_INT && type == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(stmt, 2);
            // SQLite integers have 64 bits. A stored 2147483648 is one above INT_MAX and is
            // skipped, so the key reads as its default instead of a wrapped negative number.
            if (v < INT_MIN || v > INT_MAX) {
                ++skipped;
                continue;
            }
            _cache.SetInt(key, static_cast<int>(v));
        } else if (kind == KIND_FLOAT && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
            // An integer in a float row is accepted too, so a stored 2 is read as 2.0.
            _cache.SetFloat(key, static_cast<float>(sqlite3_column_double(stmt, 2)));
        } else if (kind == KIND_FLOAT && type == SQLITE_NULL) {
            // SQLite stores a bound NaN as NULL.
            _cache.SetFloat(key, std::numeric_limits<float>::quiet_NaN());
        } else if (kind == KIND_TEXT && type == SQLITE_TEXT) {
            const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
            _cache.SetString(key, std::string_view(value, static_cast<std::size_t>(sqlite3_column_bytes(stmt, 2))));
        } else {
            ++skipped;
        }
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        why = "reading: " + ErrorText(_db, rc);
        return false;
    }
    // Skipped rows remain in the file, where a later write to the same key replaces them.
    if (skipped > 0) Log::Error("settings: %s: ignored %d malformed entries", _path.c_str(), skipped);
    return true;
}

// Expects the parameters to be bound already. The key is used only for the log, and what is the
// verb in that message.
void SqliteSettingsStore::Write(sqlite3_stmt* stmt, std::string_view what, std::string_view key) {
    // Autocommit: each statement is its own transaction, committed when step returns.
    const int rc = sqlite3_step(stmt);
    // Even a failed write may have touched the file (a rolled-back journal).
    PersistentStorage::Default().MarkChanged();
    // These statements return no rows, so SQLITE_DONE is the one successful result. The message is
    // fetched before the reset below.
    if (rc != SQLITE_DONE) {
        Log::Error("settings: could not %.*s '%.*s' in %s: %s", static_cast<int>(what.size()), what.data(),
                   static_cast<int>(key.size()), key.data() ? key.data() : "", _path.c_str(),
                   ErrorText(_db, rc).c_str());
    }
    // The reset readies the statement for its next use, and clearing drops the pointers to the
    // caller's text, which may be gone after this call.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
}

int SqliteSettingsStore::GetInt(std::string_view key, int defaultValue) const {
    return _cache.GetInt(key, defaultValue);
}

float SqliteSettingsStore::GetFloat(std::string_view key, float defaultValue) const {
    return _cache.GetFloat(key, defaultValue);
}

std::string SqliteSettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    return _cache.GetString(key, defaultValue);
}

bool SqliteSettingsStore::HasKey(std::string_view key) const { return _cache.HasKey(key); }

void SqliteSettingsStore::SetInt(std::string_view key, int value) {
    // The cache comes first and is not rolled back, so reads give the new value even if the write
    // below fails.
    _cache.SetInt(key, value);
    BindText(_upsert, 1, key);
    sqlite3_bind_int(_upsert, 2, KIND_INT);
    sqlite3_bind_int64(_upsert, 3, value);
    Write(_upsert, "write", key);
}

void SqliteSettingsStore::SetFloat(std::string_view key, float value) {
    _cache.SetFloat(key, value);
    BindText(_upsert, 1, key);
    sqlite3_bind_int(_upsert, 2, KIND_FLOAT);
    // Widening a float to double is exact, so the cast in LoadCache restores the same value.
    sqlite3_bind_double(_upsert, 3, static_cast<double>(value));
    Write(_upsert, "write", key);
}

void SqliteSettingsStore::SetString(std::string_view key, std::string_view value) {
    _cache.SetString(key, value);
    BindText(_upsert, 1, key);
    sqlite3_bind_int(_upsert, 2, KIND_TEXT);
    // An empty value is stored as empty text, not NULL, which LoadCache would reject for a text
    // row.
    BindText(_upsert, 3, value);
    Write(_upsert, "write", key);
}

// Deleting a key that has no row also ends in SQLITE_DONE, so nothing is logged for it.
void SqliteSettingsStore::DeleteKey(std::string_view key) {
    _cache.DeleteKey(key);
    BindText(_delete, 1, key);
    Write(_delete, "delete", key);
}

void SqliteSettingsStore::DeleteAll() {
    _cache.DeleteAll();
    // This statement has no parameters; "all keys" only fills the key's place in the error
    // message.
    Write(_deleteAll, "delete", "all keys");
}
