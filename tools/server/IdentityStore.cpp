#include "IdentityStore.h"

#include <nettle/sha2.h>
#include <sqlite3.h>
#include <sys/random.h>

#include <cerrno>
#include <ctime>

#include "SqlStatement.h"
#include "platform/Log.h"

namespace {

constexpr const char* SCHEMA =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE IF NOT EXISTS accounts ("
    "  user_id TEXT PRIMARY KEY,"
    "  name TEXT NOT NULL,"
    "  name_key TEXT NOT NULL UNIQUE,"
    "  code_hash TEXT NOT NULL,"
    "  demo INTEGER NOT NULL DEFAULT 0,"
    "  created_at INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS access_tokens ("
    "  token_hash TEXT PRIMARY KEY,"
    "  user_id TEXT NOT NULL REFERENCES accounts (user_id),"
    "  created_at INTEGER NOT NULL);";

bool RandomBytes(unsigned char* out, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = getrandom(out + done, n - done, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            Log::Error("pelmora-server: no random source (errno %d)", errno);
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

std::string Hex(const unsigned char* bytes, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out(n * 2, '0');
    for (std::size_t i = 0; i < n; ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 15];
    }
    return out;
}

bool RandomHex(std::size_t bytes, std::string& out) {
    unsigned char buf[64];
    if (bytes > sizeof buf || !RandomBytes(buf, bytes)) return false;
    out = Hex(buf, bytes);
    return true;
}

// Eight characters of the alphabet, uniform: bytes past the last whole multiple are redrawn.
bool RandomCode(std::string& out) {
    const std::string alphabet = IdentityStore::CODE_ALPHABET;
    const unsigned limit = 256 - 256 % static_cast<unsigned>(alphabet.size());
    out.clear();
    while (out.size() < static_cast<std::size_t>(IdentityStore::CODE_LENGTH)) {
        unsigned char b[16];
        if (!RandomBytes(b, sizeof b)) return false;
        for (unsigned char c : b) {
            if (c < limit && out.size() < static_cast<std::size_t>(IdentityStore::CODE_LENGTH)) out += alphabet[c % alphabet.size()];
        }
    }
    return true;
}

std::string ShowCode(const std::string& code) { return code.substr(0, 4) + "-" + code.substr(4); }

bool SameSecret(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

long long Now() { return static_cast<long long>(std::time(nullptr)); }

// Strict UTF-8 (no overlong forms, surrogates or points past U+10FFFF) into code points.
bool DecodeUtf8(const std::string& text, std::u32string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int extra;
        char32_t cp, min;
        if (c < 0x80) {
            extra = 0, cp = c, min = 0;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            return false;
        }
        if (extra > 0 && i + static_cast<std::size_t>(extra) >= text.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char n = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((n & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (n & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        out += cp;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

}  // namespace

IdentityStore::~IdentityStore() { sqlite3_close(_db); }

bool IdentityStore::Open(const std::string& path, std::string& error) {
    std::lock_guard<std::mutex> guard(_lock);
    _db = SqlStatement::OpenWithSchema(path, SCHEMA, "the identity tables in", error);
    return _db != nullptr;
}

bool IdentityStore::Exec(const char* sql) { return SqlStatement::Exec(_db, sql); }

std::string IdentityStore::CheckName(const std::string& raw, std::string& out) {
    out.clear();
    std::u32string points;
    if (!DecodeUtf8(raw, points)) return "Names must be valid UTF-8.";
    const std::size_t first = raw.find_first_not_of(' ');
    if (first != std::string::npos) out = raw.substr(first, raw.find_last_not_of(' ') - first + 1);
    DecodeUtf8(out, points);
    if (points.size() < static_cast<std::size_t>(MIN_NAME_POINTS) || points.size() > static_cast<std::size_t>(MAX_NAME_POINTS)) {
        return "Names are 2 to 20 characters.";
    }
    for (char32_t cp : points) {
        if (cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029) {
            return "Names cannot hold control characters.";
        }
    }
    return {};
}

std::string IdentityStore::NameKey(const std::string& name) {
    std::string key = name;
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

std::string IdentityStore::NormalizeCode(const std::string& typed) {
    std::string code;
    for (char c : typed) {
        if (c == ' ' || c == '-') continue;
        code += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return code;
}

std::string IdentityStore::Sha256Hex(const std::string& text) {
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, text.size(), reinterpret_cast<const std::uint8_t*>(text.data()));
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&ctx, SHA256_DIGEST_SIZE, digest);
    return Hex(digest, SHA256_DIGEST_SIZE);
}

IdentityStore::Result IdentityStore::Create(const std::string& name, bool demo, Account& account, std::string* token,
                                            std::string* code) {
    std::string userId, newToken, newCode;
    if (!RandomHex(16, userId)) return Result::Failure;
    if (!demo && (!RandomHex(TOKEN_BYTES, newToken) || !RandomCode(newCode))) return Result::Failure;
    std::lock_guard<std::mutex> guard(_lock);
    if (!_db || !Exec("BEGIN IMMEDIATE")) return Result::Failure;
    Result result = Result::Ok;
    {
        SqlStatement taken(_db, "SELECT 1 FROM accounts WHERE name_key = ?1");
        taken.Bind(1, NameKey(name));
        const int rc = taken.Step();
        if (rc == SQLITE_ROW) result = Result::Taken;
        else if (rc != SQLITE_DONE) result = Result::Failure;
    }
    if (result == Result::Ok) {
        // A demo account's empty code hash matches no typed code.
        SqlStatement insert(_db, "INSERT INTO accounts (user_id, name, name_key, code_hash, demo, created_at) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        insert.Bind(1, userId);
        insert.Bind(2, name);
        insert.Bind(3, NameKey(name));
        insert.Bind(4, demo ? std::string() : Sha256Hex(newCode));
        insert.Bind(5, static_cast<long long>(demo ? 1 : 0));
        insert.Bind(6, Now());
        if (insert.Step() != SQLITE_DONE) result = Result::Failure;
    }
    if (result == Result::Ok && !demo) {
        SqlStatement insert(_db, "INSERT INTO access_tokens (token_hash, user_id, created_at) VALUES (?1, ?2, ?3)");
        insert.Bind(1, Sha256Hex(newToken));
        insert.Bind(2, userId);
        insert.Bind(3, Now());
        if (insert.Step() != SQLITE_DONE) result = Result::Failure;
    }
    if (!Exec(result == Result::Ok ? "COMMIT" : "ROLLBACK")) {
        Exec("ROLLBACK");
        return Result::Failure;
    }
    if (result != Result::Ok) return result;
    account = {userId, name};
    if (token) *token = newToken;
    if (code) *code = ShowCode(newCode);
    return Result::Ok;
}

IdentityStore::Result IdentityStore::LogIn(const std::string& name, const std::string& code, Account& account,
                                           std::string& token) {
    std::string newToken;
    if (!RandomHex(TOKEN_BYTES, newToken)) return Result::Failure;
    const std::string typedHash = Sha256Hex(NormalizeCode(code));
    std::lock_guard<std::mutex> guard(_lock);
    if (!_db) return Result::Failure;
    std::string storedHash;
    {
        SqlStatement find(_db, "SELECT user_id, name, code_hash FROM accounts WHERE name_key = ?1");
        find.Bind(1, NameKey(name));
        const int rc = find.Step();
        if (rc == SQLITE_ROW) {
            account = {find.Text(0), find.Text(1)};
            storedHash = find.Text(2);
        } else if (rc != SQLITE_DONE) {
            return Result::Failure;
        }
    }
    if (!SameSecret(typedHash, storedHash)) return Result::Missing;
    SqlStatement insert(_db, "INSERT INTO access_tokens (token_hash, user_id, created_at) VALUES (?1, ?2, ?3)");
    insert.Bind(1, Sha256Hex(newToken));
    insert.Bind(2, account.userId);
    insert.Bind(3, Now());
    if (insert.Step() != SQLITE_DONE) return Result::Failure;
    token = newToken;
    return Result::Ok;
}

IdentityStore::Result IdentityStore::FindByToken(const std::string& token, Account& account) {
    // Looked up by its hash: the index never sees the token itself.
    if (token.empty()) return Result::Missing;
    const std::string hash = Sha256Hex(token);
    std::lock_guard<std::mutex> guard(_lock);
    if (!_db) return Result::Failure;
    SqlStatement find(_db, "SELECT a.user_id, a.name FROM access_tokens t JOIN accounts a ON a.user_id = t.user_id "
                           "WHERE t.token_hash = ?1");
    find.Bind(1, hash);
    const int rc = find.Step();
    if (rc == SQLITE_ROW) {
        account = {find.Text(0), find.Text(1)};
        return Result::Ok;
    }
    return rc == SQLITE_DONE ? Result::Missing : Result::Failure;
}

IdentityStore::Result IdentityStore::FindById(const std::string& userId, Account& account) {
    std::lock_guard<std::mutex> guard(_lock);
    if (!_db) return Result::Failure;
    SqlStatement find(_db, "SELECT user_id, name FROM accounts WHERE user_id = ?1");
    find.Bind(1, userId);
    const int rc = find.Step();
    if (rc == SQLITE_ROW) {
        account = {find.Text(0), find.Text(1)};
        return Result::Ok;
    }
    return rc == SQLITE_DONE ? Result::Missing : Result::Failure;
}

IdentityStore::Result IdentityStore::FindByName(const std::string& name, Account& account, bool& demo) {
    std::lock_guard<std::mutex> guard(_lock);
    if (!_db) return Result::Failure;
    SqlStatement find(_db, "SELECT user_id, name, demo FROM accounts WHERE name_key = ?1");
    find.Bind(1, NameKey(name));
    const int rc = find.Step();
    if (rc == SQLITE_ROW) {
        account = {find.Text(0), find.Text(1)};
        demo = find.Int(2) != 0;
        return Result::Ok;
    }
    return rc == SQLITE_DONE ? Result::Missing : Result::Failure;
}

IdentityStore::Result IdentityStore::NewCode(const std::string& token, std::string& code) {
    Account account;
    const Result found = FindByToken(token, account);
    if (found != Result::Ok) return found;
    std::string fresh;
    if (!RandomCode(fresh)) return Result::Failure;
    std::lock_guard<std::mutex> guard(_lock);
    SqlStatement update(_db, "UPDATE accounts SET code_hash = ?2 WHERE user_id = ?1");
    update.Bind(1, account.userId);
    update.Bind(2, Sha256Hex(fresh));
    if (update.Step() != SQLITE_DONE) return Result::Failure;
    code = ShowCode(fresh);
    return Result::Ok;
}

bool IdentityStore::Revoke(const std::string& token) {
    if (token.empty()) return true;
    const std::string hash = Sha256Hex(token);
    std::lock_guard<std::mutex> guard(_lock);
    if (!_db) return false;
    SqlStatement remove(_db, "DELETE FROM access_tokens WHERE token_hash = ?1");
    remove.Bind(1, hash);
    return remove.Step() == SQLITE_DONE;
}
