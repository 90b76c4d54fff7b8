// The remote configuration and the house-ad inventory (entries and picture bytes) in the
// server's database, so every replica serves the same. An import replaces one of them in a
// single transaction; readers see the old or the new one whole. Its tables are made by
// Migrations. Any thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "AdInventory.h"
#include "Database.h"

class ConfigStore {
public:
    enum class Import { Done, AlreadyThere, Failed };
    // Which of the two an import replaces, as config_imports names it.
    static constexpr const char* REMOTE_CONFIG = "remote_config";
    static constexpr const char* ADS = "ads";

    struct PictureInfo {
        std::string type;
        std::string digest;  // SHA-256 hex of the bytes
    };

    explicit ConfigStore(db::Database& db) : _db(db) {}

    // Replaces the values (checked compact JSON). With onlyIfEmpty nothing is written when
    // they were ever imported before (AlreadyThere): how shipped defaults reach a new
    // database without undoing an operator's import made meanwhile by another replica.
    Import ImportRemoteConfig(const std::string& json, const std::string& source, bool onlyIfEmpty);
    // Replaces every creative and picture; unchanged pictures are not written again.
    Import ImportInventory(const AdInventory::Contents& contents, const std::string& source, bool onlyIfEmpty);

    // Whether what (REMOTE_CONFIG or ADS) was ever imported; false on a failure.
    bool Imported(const char* what, bool& imported, std::string& error);

    // The stored values ("{}" when there are none), checked again; false on a failure.
    bool LoadRemoteConfig(std::string& json, std::string& error);
    // The stored creatives in order, each checked again (a bad row is skipped with a log line).
    bool LoadInventory(std::vector<AdInventory::Creative>& out, std::string& error);
    // Names, types and digests of the stored pictures (not their bytes).
    bool LoadPictureIndex(std::map<std::string, PictureInfo>& out, std::string& error);
    // One picture with its bytes; found false when there is no such picture.
    bool LoadPicture(const std::string& name, AdInventory::Picture& out, std::string& digest, bool& found,
                     std::string& error);

    static std::string Digest(const std::string& bytes);

private:
    // Claims (onlyIfEmpty) or stamps the import of what; AlreadyThere when the claim is lost.
    Import Mark(db::Connection& c, const char* what, const std::string& source, bool onlyIfEmpty, bool& retry);

    db::Database& _db;
};
