// The settings store the app runs with: every Set and Delete is written through to a
// SQLite database (WAL mode) before it returns, so a killed process keeps every value
// it finished writing. Reads come from a cache loaded at open. Made by the app at start.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/SettingsStore.h"

struct sqlite3;
struct sqlite3_stmt;

// One process owns the file at a time: writes by another process are not seen until
// the store is reopened, and whichever process writes a key last wins.
class SqliteSettingsStore : public ISettingsStore {
public:
    static constexpr const char* FILE_NAME = "settings.db";

    // The store for the data folder (DataFolder::Path() when folder is empty), never
    // null. A database that is corrupt, unreadable or of another schema is logged and
    // moved aside as settings.db.corrupt-<unix time> (with its -wal and -shm), and a
    // fresh one is made. When the folder cannot be created or written, or SQLite cannot
    // be used at all, the error is logged and an in-memory store is returned: the game
    // runs, but its settings are lost at exit.
    static std::unique_ptr<ISettingsStore> Open(const std::string& folder = "");

    // The same store without the fallback, for runs that must not lose what they store:
    // null with the reason in error when the folder cannot be made or written, or no
    // usable database can be had in it.
    static std::unique_ptr<SqliteSettingsStore> OpenInFolder(const std::string& folder, std::string& error);

    // Opens (creating) the database at path, with the same recovery of a bad file;
    // null (after logging why) when no usable database can be had there.
    static std::unique_ptr<SqliteSettingsStore> OpenFile(const std::string& path);

    ~SqliteSettingsStore() override;
    SqliteSettingsStore(const SqliteSettingsStore&) = delete;
    SqliteSettingsStore& operator=(const SqliteSettingsStore&) = delete;

    int GetInt(std::string_view key, int defaultValue = 0) const override;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const override;
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const override;

    // A write that fails at run time (disk full, file removed) is logged; the value is
    // still kept for this run so the game stays consistent.
    void SetInt(std::string_view key, int value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetString(std::string_view key, std::string_view value) override;

    bool HasKey(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    void Reserve(std::string_view key) override { _cache.Reserve(key); }

    const std::string& path() const { return _path; }

private:
    enum class OpenStatus { Ok, BadFile, Failed };

    explicit SqliteSettingsStore(std::string path);
    OpenStatus TryOpen(std::string& why);
    OpenStatus CheckSchema(std::string& why);
    bool LoadCache(std::string& why);
    void Close();
    void Write(sqlite3_stmt* stmt, std::string_view what, std::string_view key);

    std::string _path;
    sqlite3* _db = nullptr;
    sqlite3_stmt* _upsert = nullptr;
    sqlite3_stmt* _delete = nullptr;
    sqlite3_stmt* _deleteAll = nullptr;
    MemorySettingsStore _cache;
};
