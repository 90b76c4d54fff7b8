/*
 * Checks the settings stores through their interface, then the SQLite store's files, then the
 * folder those files go in. The shared tests run once on the memory store and once on the SQLite
 * one, which is closed and reopened between writing and reading so that the values must come from
 * disk. The file tests look at the database through separate connections, hand the store unusable
 * files and kill a writing process. Log capture, environment variables and the data folder
 * override are process-wide, so each test that changes them puts them back.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"
#include "platform/SqliteSettingsStore.h"
#include "support/AllocationCounter.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Captures log lines for the life of the object.
class LogCapture {
public:
    // The sink holds a pointer to this object, so the object must stay where it is while
    // installed; its mutex member already rules out copying and moving. The destructor removes the
    // sink before the members it uses are gone.
    LogCapture() {
        Log::SetSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(_mutex);
            _lines.push_back(line);
        });
    }
    ~LogCapture() { Log::SetSink(nullptr); }
    // Returns copies made under the lock, so the caller can look through them while more lines
    // arrive. The rfind call with position 0 is a prefix test: "error: x" matches, "no error: x"
    // does not.
    std::vector<std::string> Errors() {
        std::lock_guard<std::mutex> lock(_mutex);
        std::vector<std::string> errors;
        for (const auto& l : _lines)
            if (l.rfind("error: ", 0) == 0) errors.push_back(l);
        return errors;
    }

private:
    std::mutex _mutex;
    std::vector<std::string> _lines;
};

// Reads a value behind the store's back, through a connection of its own.
std::optional<std::string> RawValue(const std::string& dbPath, const std::string& key) {
    sqlite3* db = nullptr;
    std::optional<std::string> result;
    // Read-only, so looking at a missing database does not create one. A failed open, a missing
    // table and a missing row all come back as nullopt.
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        // The cast lets one helper read any kind of value: an integer 5 is returned as "5".
        if (sqlite3_prepare_v2(db, "SELECT CAST(value AS TEXT) FROM settings WHERE key = ?1", -1, &stmt, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(stmt) == SQLITE_ROW) result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        sqlite3_finalize(stmt);
    }
    // SQLite can hand back a connection even when opening fails, so the close stands outside the
    // success branch; closing a null one does nothing.
    sqlite3_close(db);
    return result;
}

// Gives the first column of the first row as text, or an empty string when the statement fails to
// prepare or yields no row.
std::string RawQuery(const std::string& dbPath, const char* sql) {
    sqlite3* db = nullptr;
    std::string result;
    sqlite3_open(dbPath.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
        result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}

// Opening creates the file if it is missing, which is how the bad-file cases below build their
// databases. It returns void because ASSERT macros need that; a failed one leaves this helper, not
// the calling test.
void RawExec(const std::string& dbPath, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

std::vector<std::string> CorruptFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code, a folder that cannot be opened yields an empty list instead of an
    // exception. Directory order is unspecified, so callers must not count on which name comes
    // first.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".corrupt-") != std::string::npos) names.push_back(name);
    }
    return names;
}

// --- Semantics shared by both stores; the persistent one is reopened between steps. ---

class SettingsStoreSemantics : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) {
            Reopen();
        } else {
            _store = std::make_unique<MemorySettingsStore>();
        }
    }
    // A memory store stays as it is; the SQLite one is closed and opened from its file.
    void Reopen() {
        if (!GetParam()) return;
        // The old store is closed first. Assigning directly would open the new one while the old
        // connection still existed, and the test would not show what a closed file holds.
        _store.reset();
        _store = SqliteSettingsStore::OpenFile(_dir.File("settings.db"));
        ASSERT_TRUE(_store);
    }
    ISettingsStore& store() { return *_store; }

    // Declared before the store, so it is destroyed after it: the database closes while the folder
    // object still exists.
    TempDir _dir;
    std::unique_ptr<ISettingsStore> _store;
};

TEST_P(SettingsStoreSemantics, ReadsAreTypedAndSurviveReopen) {
    store().SetInt("int", 42);
    store().SetFloat("float", 2.5f);
    store().SetString("text", "hello");
    Reopen();

    struct Case {
        const char* key;
        bool has;
        int asInt;
        float asFloat;
        const char* asText;
    };
    // A read of the wrong type gives the default, as if the key were absent.
    const Case cases[] = {
        {"int", true, 42, -1.5f, "dflt"},
        {"float", true, -1, 2.5f, "dflt"},
        {"text", true, -1, -1.5f, "hello"},
        {"absent", false, -1, -1.5f, "dflt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store().HasKey(c.key), c.has);
        EXPECT_EQ(store().GetInt(c.key, -1), c.asInt);
        EXPECT_EQ(store().GetFloat(c.key, -1.5f), c.asFloat);
        EXPECT_EQ(store().GetString(c.key, "dflt"), c.asText);
    }
    // Without a default argument an absent key reads as zero or an empty string.
    EXPECT_EQ(store().GetInt("absent"), 0);
    EXPECT_EQ(store().GetFloat("absent"), 0.0f);
    EXPECT_EQ(store().GetString("absent"), "");
}

// A key has one value whatever its type: after SetString, GetInt on "k" finds no integer and
// returns its default -1, also after a reopen.
TEST_P(SettingsStoreSemantics, SettingAnotherTypeReplacesTheValue) {
    store().SetInt("k", 1);
    store().SetString("k", "x");
    Reopen();
    EXPECT_EQ(store().GetInt("k", -1), -1);
    EXPECT_EQ(store().GetString("k"), "x");

    store().SetFloat("k", 0.5f);
    Reopen();
    EXPECT_EQ(store().GetFloat("k"), 0.5f);
    EXPECT_EQ(store().GetString("k", "d"), "d");
}

TEST_P(SettingsStoreSemantics, EdgeKeysAndValuesRoundTrip) {
    // The explicit length 3 keeps the zero byte and what follows; built from the literal alone,
    // the string would end after "a".
    const std::string nulKey("a\0b", 3);
    const std::string nulText("x\0y", 3);
    const std::string longText(100000, 'z');
    const std::string injection = "'; DROP TABLE settings; --";

    store().SetInt("min", INT_MIN);
    store().SetInt("max", INT_MAX);
    // Floats must come back bit for bit. Six fixed decimals would turn 1e-30 into 0, and
    // -12345.678 has no exact binary form, so too few saved digits would give a neighbouring
    // value.
    store().SetFloat("tiny", 1e-30f);
    store().SetFloat("neg", -12345.678f);
    store().SetString("", "empty key");
    store().SetString("empty", "");
    store().SetString(injection, injection);
    store().SetString("utf8 ключ", "значение \n\t\"");
    store().SetString(nulKey, nulText);
    // Shares its first byte with the key that holds a zero byte. If keys were cut at the zero,
    // this write would replace that entry and the two reads below would disagree.
    store().SetString("a", "plain a");
    store().SetString("long", longText);
    Reopen();

    EXPECT_EQ(store().GetInt("min"), INT_MIN);
    EXPECT_EQ(store().GetInt("max"), INT_MAX);
    EXPECT_EQ(store().GetFloat("tiny"), 1e-30f);
    EXPECT_EQ(store().GetFloat("neg"), -12345.678f);
    EXPECT_EQ(store().GetString(""), "empty key");
    // An empty text is a stored value, not a missing key: HasKey is true and the default is not
    // used.
    EXPECT_TRUE(store().HasKey("empty"));
    EXPECT_EQ(store().GetString("empty", "dflt"), "");
    EXPECT_EQ(store().GetString(injection), injection);
    EXPECT_EQ(store().GetString("utf8 ключ"), "значение \n\t\"");
    EXPECT_EQ(store().GetString(nulKey), nulText);
    EXPECT_EQ(store().GetString("a"), "plain a");
    EXPECT_EQ(store().GetString("long"), longText);
}

TEST_P(SettingsStoreSemantics, DeletesPersist) {
    store().SetInt("a", 1);
    store().SetFloat("b", 2.0f);
    store().SetString("c", "3");
    store().DeleteKey("b");
    // Deleting a key that was never set is allowed and leaves the others alone.
    store().DeleteKey("never set");
    Reopen();
    EXPECT_TRUE(store().HasKey("a"));
    EXPECT_FALSE(store().HasKey("b"));
    EXPECT_EQ(store().GetFloat("b", 9.0f), 9.0f);
    EXPECT_EQ(store().GetString("c"), "3");

    store().DeleteAll();
    Reopen();
    for (const char* key : {"a", "b", "c"}) EXPECT_FALSE(store().HasKey(key)) << key;

    // The store must still take writes after DeleteAll, including a key that existed before.
    store().SetInt("a", 7);
    Reopen();
    EXPECT_EQ(store().GetInt("a"), 7);
}

TEST_P(SettingsStoreSemantics, ReservedKeysStayAbsentAndTheirWritesAllocateNothing) {
    // Longer than a string's own room, as most of the game's keys are.
    const std::string key = "perfectTransitionCount";
    store().Reserve(key);
    store().Reserve(key);  // twice is once
    EXPECT_FALSE(store().HasKey(key));
    EXPECT_EQ(store().GetInt(key, -1), -1);
    EXPECT_EQ(store().GetString(key, "none"), "none");
    {
        // The key string and its reservation are made before the counter, so their allocations
        // stay out of the count. The delete in the middle checks that the room is kept: the second
        // SetInt may not allocate either.
        AllocationCounter counter;
        store().SetInt(key, 3);
        store().DeleteKey(key);
        store().SetInt(key, 4);
        EXPECT_EQ(counter.count(), 0) << "a write, a delete and a write again of a reserved key";
    }
    EXPECT_TRUE(store().HasKey(key));
    store().DeleteKey(key);
    EXPECT_FALSE(store().HasKey(key)) << "a deleted key keeps its room but reads as absent";
    EXPECT_EQ(store().GetInt(key, -1), -1);

    store().Reserve("only reserved");
    store().SetInt("written", 1);
    Reopen();
    EXPECT_FALSE(store().HasKey("only reserved"));
    EXPECT_EQ(store().GetInt("written"), 1);
    // Reopen leaves the memory store as it is, so it still has room for three names: one deleted,
    // one reserved and "written". count() must report the last alone. For the SQLite store the
    // cast gives null and the check is skipped.
    if (auto* memory = dynamic_cast<MemorySettingsStore*>(&store())) EXPECT_EQ(memory->count(), 1) << "room is no key";
}

INSTANTIATE_TEST_SUITE_P(Stores, SettingsStoreSemantics, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Sqlite" : "Memory"; });

// --- The SQLite store's files. ---

TEST(SettingsStoreSqlite, OpenMakesTheFolderAndWritesThroughBeforeSetReturns) {
    TempDir dir;
    const std::string folder = dir.File("nested/data/pelmora");
    auto store = SqliteSettingsStore::Open(folder);
    // Open falls back to a memory store when the folder cannot be used, so a non-null result
    // proves little; the cast tells which kind came back.
    ASSERT_NE(dynamic_cast<SqliteSettingsStore*>(store.get()), nullptr);
    const std::string db = folder + "/settings.db";

    store->SetInt("CurrentLevelIndex", 5);
    store->SetString("key_app_start_date", "2024-01-02");
    // Another connection sees the values while the store is still open.
    EXPECT_EQ(RawValue(db, "CurrentLevelIndex"), "5");
    EXPECT_EQ(RawValue(db, "key_app_start_date"), "2024-01-02");
    EXPECT_EQ(RawQuery(db, "PRAGMA journal_mode"), "wal");

    store->DeleteKey("CurrentLevelIndex");
    EXPECT_EQ(RawValue(db, "CurrentLevelIndex"), std::nullopt);
}

// The store keeps the login's access token, so no other user of the machine may read it:
// a new file, its WAL files and one an older build left readable.
TEST(SettingsStoreSqlite, OnlyItsOwnerCanReadTheFiles) {
    TempDir dir;
    const std::string db = dir.File("settings.db");
    // EXPECT is used here because ASSERT cannot stand in a function that returns a value. The mask
    // 0777 drops the file type bits and leaves the permissions.
    auto modeOf = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 0777;
    };
    {
        auto store = SqliteSettingsStore::Open(dir.path());
        store->SetString("social_access_token", "secret");
        EXPECT_EQ(modeOf(db), 0600u);
        // Checked while the store is open, because SQLite normally removes the WAL file when the
        // last connection closes.
        EXPECT_EQ(modeOf(db + "-wal"), 0600u);
    }
    // Done after the first store is closed, so the next Open meets an existing file with wider
    // permissions and has to narrow them from 0644 to 0600 without losing its contents.
    ASSERT_EQ(::chmod(db.c_str(), 0644), 0);
    auto reopened = SqliteSettingsStore::Open(dir.path());
    EXPECT_EQ(reopened->GetString("social_access_token"), "secret");
    EXPECT_EQ(modeOf(db), 0600u);
}

TEST(SettingsStoreSqlite, OpenWithoutFolderUsesTheDataFolder) {
    TempDir dir;
    DataFolder::SetOverride(dir.File("override"));
    auto store = SqliteSettingsStore::Open();
    // Cleared before the first assertion, since a failed ASSERT leaves the test at once and the
    // override would carry over into later tests.
    DataFolder::SetOverride("");
    ASSERT_NE(dynamic_cast<SqliteSettingsStore*>(store.get()), nullptr);
    EXPECT_TRUE(fs::exists(dir.File("override/settings.db")));
}

TEST(SettingsStoreSqlite, UnusableFolderFallsBackToMemory) {
    TempDir dir;
    dir.Write("plainfile", "x");
    // A folder cannot be made under a regular file, even by root.
    const std::string folder = dir.File("plainfile/pelmora");
    LogCapture log;
    auto store = SqliteSettingsStore::Open(folder);
    ASSERT_NE(dynamic_cast<MemorySettingsStore*>(store.get()), nullptr);
    const auto errors = log.Errors();
    // One message must name both the folder that failed and the fallback to memory; the store
    // returned still has to work.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(folder), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("memory"), std::string::npos) << errors[0];
    store->SetInt("a", 3);
    EXPECT_EQ(store->GetInt("a"), 3);
}

TEST(SettingsStoreSqlite, EmptyFileIsAFreshStore) {
    TempDir dir;
    // SQLite takes a file of zero bytes as an empty database, so this must neither be logged as an
    // error nor moved aside.
    dir.Write("settings.db", "");
    LogCapture log;
    auto store = SqliteSettingsStore::Open(dir.path());
    ASSERT_NE(dynamic_cast<SqliteSettingsStore*>(store.get()), nullptr);
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_TRUE(CorruptFiles(dir.path()).empty());
    store->SetInt("a", 1);
    store.reset();
    EXPECT_EQ(SqliteSettingsStore::Open(dir.path())->GetInt("a"), 1);
}

// --- Files that are not a usable settings database are moved aside. ---

struct BadFileCase {
    const char* name;
    std::function<void(const TempDir&)> make;
    // Where false, the contents are not compared; one such case is a folder, which has no bytes to
    // read through a stream.
    bool keepsBytes;  // the moved file is the original byte for byte
};

// The length 26 covers 22 letters and spaces, the three bytes after them and the literal's own
// terminator. It must be given, or the text would stop at the first zero byte. With the 5000
// filler bytes the file is 5026 long.
const std::string JUNK = std::string("this is not a database\0\x01\x02", 26) + std::string(5000, '\x7f');

class SettingsStoreCorrupt : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(SettingsStoreCorrupt, IsMovedAsideAndAFreshStoreWorks) {
    TempDir dir;
    GetParam().make(dir);
    // Read before Open, because afterwards the name settings.db belongs to the fresh database.
    std::string before;
    if (GetParam().keepsBytes) {
        std::ifstream in(dir.File("settings.db"), std::ios::binary);
        before.assign(std::istreambuf_iterator<char>(in), {});
    }

    LogCapture log;
    auto store = SqliteSettingsStore::Open(dir.path());
    ASSERT_NE(dynamic_cast<SqliteSettingsStore*>(store.get()), nullptr) << "fell back to memory";
    const auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(dir.File("settings.db")), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("corrupt"), std::string::npos) << errors[0];

    const auto moved = CorruptFiles(dir.path());
    // Not compared with 1, since companion files such as the WAL may be moved too. The Junk case
    // gives both of its files the same bytes, so the comparison with moved[0] holds whichever is
    // listed first.
    ASSERT_FALSE(moved.empty());
    if (GetParam().keepsBytes) {
        std::ifstream in(dir.File(moved[0]), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
    }

    store->SetInt("a", 11);
    store.reset();
    // Takes over the log for the second opening. The fresh database must open without an error,
    // and the count of moved files must stay the same, or the store would be discarding its own
    // file.
    LogCapture quiet;
    auto reopened = SqliteSettingsStore::Open(dir.path());
    EXPECT_TRUE(quiet.Errors().empty());
    EXPECT_EQ(reopened->GetInt("a"), 11);
    EXPECT_EQ(CorruptFiles(dir.path()).size(), moved.size());
}

// The cases run from plain garbage, through a valid 16-byte SQLite header with garbage behind it,
// to real databases with the wrong contents and a directory under the file's name. Each must end
// in a working SQLite store, not the memory fallback.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsStoreCorrupt,
    ::testing::Values(
        BadFileCase{"Junk",
                    [](const TempDir& d) {
                        d.Write("settings.db", JUNK);
                        d.Write("settings.db-wal", JUNK);
                    },
                    true},
        BadFileCase{"SqliteHeaderThenJunk",
                    [](const TempDir& d) { d.Write("settings.db", std::string("SQLite format 3\0", 16) + JUNK); },
                    true},
        BadFileCase{"ForeignTables",
                    [](const TempDir& d) {
                        RawExec(d.File("settings.db"), "CREATE TABLE scores (who TEXT, points INTEGER)");
                    },
                    false},
        BadFileCase{"NewerSchemaVersion",
                    [](const TempDir& d) { RawExec(d.File("settings.db"), "PRAGMA user_version = 7"); }, false},
        BadFileCase{"SettingsTableWithoutKeyConstraint",
                    [](const TempDir& d) {
                        // The table has the right name, but nothing in it stops two rows with the
                        // same key, so a matching table name is not enough for the file to be
                        // kept.
                        RawExec(d.File("settings.db"),
                                "CREATE TABLE settings (key TEXT, kind INTEGER, value); PRAGMA user_version = 1");
                    },
                    false},
        BadFileCase{"FolderInTheWay", [](const TempDir& d) { fs::create_directory(d.File("settings.db")); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- A killed writer loses nothing it finished writing. ---

class SettingsStoreKill : public ::testing::TestWithParam<int> {};

TEST_P(SettingsStoreKill, ReopensWithEveryCompletedWrite) {
    TempDir dir;
    const std::string db = dir.File("settings.db");
    // The child reports finished indexes through this pipe. Each side closes the end it does not
    // use: if the parent kept the write end, the read loop after the kill would wait forever
    // instead of reaching end of file.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);

    // The child touches only its own store and the pipe; it never returns into the test.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fds[0]);
        auto store = SqliteSettingsStore::OpenFile(db);
        // _exit skips the exit handlers and buffered output inherited from the test process.
        // Status 2 means the store did not open, 3 that a report could not be written.
        if (!store) ::_exit(2);
        for (std::int32_t i = 0;; ++i) {
            // The value depends on the index, for example key3 holds 22, so a mixed-up row is
            // noticed. The report goes out after both writes return, so index i in the pipe means
            // that keys 0 to i were completely written.
            store->SetInt("key" + std::to_string(i), i * 7 + 1);
            store->SetString("last", std::to_string(i));
            if (::write(fds[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) ::_exit(3);
        }
    }
    ::close(fds[1]);

    const int killAfter = GetParam();
    std::int32_t index = -1, lastReported = -1;
    int reports = 0;
    // Counts reports, not time, so the kill lands after a known amount of work. It also stops if
    // the child exits early, and the status check below then fails with its exit code.
    while (reports < killAfter && ::read(fds[0], &index, sizeof index) == static_cast<ssize_t>(sizeof index)) {
        lastReported = index;
        ++reports;
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    // Once this returns the child is gone, so its file locks are released and nothing more can
    // enter the pipe.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended early, status " << status;
    // Writes the child finished between our last read and the kill count as well.
    while (::read(fds[0], &index, sizeof index) == static_cast<ssize_t>(sizeof index)) lastReported = index;
    ::close(fds[0]);
    // Indexes start at 0, so after 100 reports the last one is at least 99.
    ASSERT_GE(lastReported, killAfter - 1);

    LogCapture log;
    auto store = SqliteSettingsStore::OpenFile(db);
    ASSERT_TRUE(store);
    // The WAL left by the killed process must be recovered as a normal opening, with no error
    // logged.
    EXPECT_TRUE(log.Errors().empty());
    for (std::int32_t i = 0; i <= lastReported; ++i) {
        ASSERT_EQ(store->GetInt("key" + std::to_string(i), -1), i * 7 + 1) << "key" << i << " of " << lastReported;
    }
    // May be one ahead: the child can be killed after storing "last" but before reporting it.
    EXPECT_GE(std::atoi(store->GetString("last").c_str()), lastReported);
}

// The largest run crosses several WAL checkpoints.
INSTANTIATE_TEST_SUITE_P(Writes, SettingsStoreKill, ::testing::Values(1, 100, 3000));

// --- Where the data folder is. ---

class SettingsStoreDataFolder : public ::testing::Test {
protected:
    // The variables belong to the whole process, so they are saved here and restored in TearDown,
    // which runs even after a failed assertion.
    void SetUp() override {
        Save("XDG_DATA_HOME", _xdg);
        Save("HOME", _home);
    }
    void TearDown() override {
        Restore("XDG_DATA_HOME", _xdg);
        Restore("HOME", _home);
        DataFolder::SetOverride("");
    }
    static void Save(const char* name, std::optional<std::string>& slot) {
        // Copies the text, because a later setenv may invalidate the pointer from getenv. An unset
        // variable leaves the slot empty, so Restore can tell it from one set to an empty string.
        if (const char* v = std::getenv(name)) slot = v;
    }
    static void Restore(const char* name, const std::optional<std::string>& slot) {
        if (slot) {
            ::setenv(name, slot->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    // Null removes the variable, which is not the same as setting it to an empty string.
    static void Set(const char* name, const char* value) {
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    std::optional<std::string> _xdg, _home;
};

TEST_F(SettingsStoreDataFolder, PathFollowsOverrideThenXdgThenHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* override;
        const char* expected;
    };
    // A relative XDG path is ignored and HOME is used instead. An override is taken as it is, with
    // no subfolder added, and wins over both. With nothing to go on the path is empty.
    const Case cases[] = {
        {"/x/data", "/home/u", "", "/x/data/pelmora"},
        {"relative/data", "/home/u", "", "/home/u/.local/share/pelmora"},
        {nullptr, "/home/u", "", "/home/u/.local/share/pelmora"},
        {"/x/data", "/home/u", "/custom/dir", "/custom/dir"},
        {nullptr, nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Set("XDG_DATA_HOME", c.xdg);
        Set("HOME", c.home);
        DataFolder::SetOverride(c.override);
        EXPECT_EQ(DataFolder::Path(), c.expected);
        // With no folder the file path must be empty as well; plain joining would give
        // "/settings.db", a file in the root directory.
        EXPECT_EQ(DataFolder::File("settings.db"), c.expected[0] ? std::string(c.expected) + "/settings.db" : "");
    }
}

}  // namespace
