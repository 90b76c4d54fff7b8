// The identity service's accounts: display names, the access tokens of each logged-in
// device and the one live sign-in code, the secrets kept only as SHA-256 hex, in the
// server's db::Database. IdentityService, CompanionServer and DemoPlayers call it from
// httplib's worker threads, possibly in several server processes; no secret is ever logged.
#pragma once

#include <cstddef>
#include <string>

#include "Database.h"

class IdentityStore {
public:
    struct Account {
        std::string userId;  // 32 lower hex digits
        std::string name;    // as registered (trimmed)
    };
    enum class Result { Ok, Missing, Taken, Failure };

    static constexpr int MIN_NAME_POINTS = 2;
    static constexpr int MAX_NAME_POINTS = 20;
    static constexpr std::size_t TOKEN_BYTES = 32;
    static constexpr int CODE_LENGTH = 8;  // shown as XXXX-XXXX
    static constexpr const char* CODE_ALPHABET = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";

    // The database (already migrated) is not owned and must outlive the store.
    explicit IdentityStore(db::Database& database) : _db(database) {}

    // The name rules: trimmed of leading and trailing spaces into out, then an empty
    // string when it passes, else the message a player reads.
    static std::string CheckName(const std::string& raw, std::string& out);
    // Letters compared case-insensitively (ASCII only), for uniqueness and login.
    static std::string NameKey(const std::string& name);
    // A code as typed, without spaces and dashes, upper-cased.
    static std::string NormalizeCode(const std::string& typed);
    static std::string Sha256Hex(const std::string& text);

    // Makes an account under a checked name with a fresh token and code (both written to
    // the out texts). A demo account gets neither: no code matches it.
    Result Create(const std::string& name, bool demo, Account& account, std::string* token, std::string* code);
    // The account of name when code is its live code; a fresh token for this device.
    Result LogIn(const std::string& name, const std::string& code, Account& account, std::string& token);
    Result FindByToken(const std::string& token, Account& account);
    Result FindById(const std::string& userId, Account& account);
    Result FindByName(const std::string& name, Account& account, bool& demo);
    // Replaces the account's code with a fresh one; the token must be live.
    Result NewCode(const std::string& token, std::string& code);
    // Forgets this one token; false only on a database failure.
    bool Revoke(const std::string& token);

    // Reserves one login try for a name key at nowMs (Unix milliseconds), counted with
    // every replica's: Taken when the key already has max tries younger than window, else
    // Ok with the try's id. Counted before the code is checked, so parallel tries cannot
    // pass the limit.
    Result TakeTry(const std::string& key, long long nowMs, long long windowMs, int max, long long& tryId);
    // Takes back a try that turned out not to be a failure. False on a database failure.
    bool ForgiveTry(long long tryId);

private:
    // One account found by a statement whose first two columns are user_id and name.
    Result FindOne(const char* sql, const std::string& value, Account& account, bool* demo);

    db::Database& _db;
};
