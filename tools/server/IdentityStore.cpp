/*
 * Creates accounts, finds them again by name, id, token or sign-in code, and meters login tries,
 * with the database as the only state its methods share. Secrets are drawn at random, stored as
 * SHA-256 hex and handed to the caller in plain text once their rows are written. Names are looked
 * up through NameKey and typed codes through NormalizeCode, so a change to either would cut
 * existing accounts off from their stored keys and hashes. LogIn counts nothing itself: a caller
 * that wants the limit runs TakeTry before it and ForgiveTry when the try was no failure.
 */
#include "IdentityStore.h"

#include <nettle/sha2.h>
#include <sys/random.h>

#include <cerrno>
#include <ctime>

#include "SqlDialect.h"
#include "platform/Log.h"

namespace {

// Fills all n bytes or returns false. getrandom may deliver fewer bytes than asked or be
// interrupted by a signal, so the loop continues from done; after a false the buffer may be partly
// filled and must not be used.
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

// Two lower-case digits per byte, high half first: 0xAF becomes "af". Stored hashes and user ids
// depend on this exact form.
std::string Hex(const unsigned char* bytes, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out(n * 2, '0');
    for (std::size_t i = 0; i < n; ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 15];
    }
    return out;
}

// The stack buffer caps a request at 64 bytes. The callers ask for 16 (a user id of 32 digits) and
// TOKEN_BYTES, 32 (a token of 64 digits).
bool RandomHex(std::size_t bytes, std::string& out) {
    unsigned char buf[64];
    if (bytes > sizeof buf || !RandomBytes(buf, bytes)) return false;
    out = Hex(buf, bytes);
    return true;
}

// Eight characters of the alphabet, uniform: bytes past the last whole multiple are redrawn.
bool RandomCode(std::string& out) {
    const std::string alphabet = IdentityStore::CODE_ALPHABET;
    // With 31 characters, 256 % 31 is 8, so limit is 248 and bytes 248 to 255 are dropped. Taking
    // them modulo 31 would give the first eight letters nine chances in 256 and the others eight.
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

// The dash is for reading only: "ABCD2345" is hashed as it is and shown as "ABCD-2345", and
// NormalizeCode removes the dash again at login. The code must have at least four characters, or
// substr throws.
std::string ShowCode(const std::string& code) { return code.substr(0, 4) + "-" + code.substr(4); }

// Collects the differences of all bytes instead of stopping at the first, so the time taken does
// not tell how much of the hash matched.
bool SameSecret(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Unix seconds, for the created_at columns. The login tries use milliseconds passed in by the
// caller, so the two must not be mixed.
long long Now() { return static_cast<long long>(std::time(nullptr)); }

// Strict UTF-8 (no overlong forms, surrogates or points past U+10FFFF) into code points.
bool DecodeUtf8(const std::string& text, std::u32string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int extra;
        // min is the smallest code point that needs this many bytes. C0 80 decodes to 0, below
        // 0x80, and is refused as overlong; E2 82 AC gives 0x20AC, above 0x800, and passes.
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
        // Checked before the continuation bytes are read, so a sequence cut off at the end of the
        // text is refused and not read past it.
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

// out is filled with the trimmed name even when a later rule refuses it, so callers must go by the
// returned message.
std::string IdentityStore::CheckName(const std::string& raw, std::string& out) {
    out.clear();
    std::u32string points;
    if (!DecodeUtf8(raw, points)) return "Names must be valid UTF-8.";
    // A space byte cannot occur inside a multi-byte UTF-8 sequence, so trimming bytes leaves the
    // text valid. A name of spaces alone leaves out empty and fails the length rule below.
    const std::size_t first = raw.find_first_not_of(' ');
    if (first != std::string::npos) out = raw.substr(first, raw.find_last_not_of(' ') - first + 1);
    // Decoded again because the limits apply to the trimmed name and count code points, not bytes:
    // twenty characters of four bytes each pass with 80 bytes.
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

// Bytes outside A to Z stay as they are, so UTF-8 sequences survive, but accented capitals are not
// folded: "ANNA" and "anna" share a key, "Éva" and "éva" do not.
std::string IdentityStore::NameKey(const std::string& name) {
    std::string key = name;
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

// Other characters are kept, so a wrong one makes the hash differ and is not silently ignored:
// "abcd-2345" and "ABCD 2345" both become "ABCD2345".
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

// Expects a name that already passed CheckName, since only uniqueness is tested here. The secrets
// are drawn before the transaction, so a repeated attempt writes the same values, and the out
// parameters are set only after it has succeeded.
IdentityStore::Result IdentityStore::Create(const std::string& name, bool demo, Account& account, std::string* token,
                                            std::string* code) {
    std::string userId, newToken, newCode;
    if (!RandomHex(16, userId)) return Result::Failure;
    if (!demo && (!RandomHex(TOKEN_BYTES, newToken) || !RandomCode(newCode))) return Result::Failure;
    const std::string key = NameKey(name);
    // A demo account's empty code hash matches no typed code.
    const std::string codeHash = demo ? std::string() : Sha256Hex(newCode);
    const std::string tokenHash = Sha256Hex(newToken);
    db::Lease c = _db.Acquire();
    if (!c) return Result::Failure;
    Result result = Result::Failure;
    const bool made = db::InTransaction(*c, [&](db::Connection& t, bool& retry) {
        // The body may run again after a retryable error, so the result of an earlier attempt is
        // cleared first.
        result = Result::Failure;
        const db::Result taken = t.Run("SELECT 1 FROM accounts WHERE name_key = $1", {std::string_view(key)});
        if (!taken.ok()) {
            retry = taken.retryable();
            return false;
        }
        if (taken.rows() > 0) {
            result = Result::Taken;
            return false;
        }
        const db::Result inserted = t.Run("INSERT INTO accounts (user_id, name, name_key, code_hash, demo, created_at) "
                                          "VALUES ($1, $2, $3, $4, $5, $6)",
                                          {std::string_view(userId), std::string_view(name), std::string_view(key),
                                           std::string_view(codeHash), demo ? 1LL : 0LL, Now()});
        if (!inserted.ok()) {
            // Another replica registered the same name between the check and the insert.
            if (inserted.uniqueViolation()) result = Result::Taken;
            retry = inserted.retryable();
            return false;
        }
        // Written in the same transaction as the account, so a failure here does not leave an
        // account whose token and code nobody was told.
        if (!demo) {
            const db::Result device = t.Run("INSERT INTO access_tokens (token_hash, user_id, created_at) VALUES ($1, $2, $3)",
                                            {std::string_view(tokenHash), std::string_view(userId), Now()});
            if (!device.ok()) {
                retry = device.retryable();
                return false;
            }
        }
        return true;
    });
    if (!made) return result;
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
    db::Lease c = _db.Acquire();
    if (!c) return Result::Failure;
    const db::Result found = c->Run("SELECT user_id, name, code_hash FROM accounts WHERE name_key = $1",
                                    {std::string_view(NameKey(name))});
    if (!found.ok()) return Result::Failure;
    // An unknown name gives an empty hash, which differs in length from the 64 digits of
    // typedHash. Unknown name, wrong code and demo account thus all answer Missing, and past the
    // comparison row 0 is known to exist.
    const std::string storedHash = found.rows() == 1 ? found.Text(0, 2) : std::string();
    if (!SameSecret(typedHash, storedHash)) return Result::Missing;
    account = {found.Text(0, 0), found.Text(0, 1)};
    const db::Result inserted = c->Run("INSERT INTO access_tokens (token_hash, user_id, created_at) VALUES ($1, $2, $3)",
                                       {std::string_view(Sha256Hex(newToken)), std::string_view(account.userId), Now()});
    if (!inserted.ok()) return Result::Failure;
    token = newToken;
    return Result::Ok;
}

// The value is bound as $1, not pasted into the statement. When demo is not null, the statement
// must select the flag as its third column.
IdentityStore::Result IdentityStore::FindOne(const char* sql, const std::string& value, Account& account, bool* demo) {
    db::Lease c = _db.Acquire();
    if (!c) return Result::Failure;
    const db::Result found = c->Run(sql, {std::string_view(value)});
    if (!found.ok()) return Result::Failure;
    if (found.rows() != 1) return Result::Missing;
    account = {found.Text(0, 0), found.Text(0, 1)};
    if (demo) *demo = found.Int(0, 2) != 0;
    return Result::Ok;
}

IdentityStore::Result IdentityStore::FindByToken(const std::string& token, Account& account) {
    // Looked up by its hash: the index never sees the token itself.
    if (token.empty()) return Result::Missing;
    return FindOne("SELECT a.user_id, a.name FROM access_tokens t JOIN accounts a ON a.user_id = t.user_id "
                   "WHERE t.token_hash = $1",
                   Sha256Hex(token), account, nullptr);
}

IdentityStore::Result IdentityStore::FindById(const std::string& userId, Account& account) {
    return FindOne("SELECT user_id, name FROM accounts WHERE user_id = $1", userId, account, nullptr);
}

IdentityStore::Result IdentityStore::FindByName(const std::string& name, Account& account, bool& demo) {
    return FindOne("SELECT user_id, name, demo FROM accounts WHERE name_key = $1", NameKey(name), account, &demo);
}

// Overwriting code_hash ends the old code at once, while the tokens of logged-in devices stay
// valid. FindByToken has given its lease back before the next one is acquired, so a call holds one
// connection at a time.
IdentityStore::Result IdentityStore::NewCode(const std::string& token, std::string& code) {
    Account account;
    const Result found = FindByToken(token, account);
    if (found != Result::Ok) return found;
    std::string fresh;
    if (!RandomCode(fresh)) return Result::Failure;
    db::Lease c = _db.Acquire();
    if (!c) return Result::Failure;
    const db::Result updated = c->Run("UPDATE accounts SET code_hash = $2 WHERE user_id = $1",
                                      {std::string_view(account.userId), std::string_view(Sha256Hex(fresh))});
    if (!updated.ok()) return Result::Failure;
    code = ShowCode(fresh);
    return Result::Ok;
}

// Deleting a token that is unknown or already gone also succeeds, so logging out twice is
// harmless.
bool IdentityStore::Revoke(const std::string& token) {
    if (token.empty()) return true;
    db::Lease c = _db.Acquire();
    if (!c) return false;
    return c->Run("DELETE FROM access_tokens WHERE token_hash = $1", {std::string_view(Sha256Hex(token))}).ok();
}

IdentityStore::Result IdentityStore::TakeTry(const std::string& key, long long nowMs, long long windowMs, int max,
                                             long long& tryId) {
    db::Lease c = _db.Acquire();
    if (!c) return Result::Failure;
    const char* lock = SqlDialect::TakeTurns(_db.engine());
    // The sweep covers all names, so every caller must use the same window: a shorter one would
    // delete tries another still counts. With nowMs 100000 and windowMs 60000, a try at 40000 goes
    // and one at 40001 stays.
    const long long since = nowMs - windowMs;
    Result result = Result::Failure;
    const bool committed = db::InTransaction(*c, [&](db::Connection& t, bool& retry) {
        result = Result::Failure;
        auto failed = [&](const db::Result& r) {
            retry = r.retryable();
            return false;
        };
        // Where the engine has a lock statement it must come before the count; otherwise two
        // parallel calls with max 5 could both count 4 and both insert.
        if (lock) {
            const db::Result locked = t.Run(lock, {SqlDialect::TRIES_LOCK});
            if (!locked.ok()) return failed(locked);
        }
        // Tries older than the window count for nobody: swept, so probing many names stays bounded.
        const db::Result swept = t.Run("DELETE FROM login_tries WHERE tried_at <= $1", {since});
        if (!swept.ok()) return failed(swept);
        const db::Result counted = t.Run("SELECT COUNT(*) FROM login_tries WHERE name_key = $1", {std::string_view(key)});
        if (!counted.ok()) return failed(counted);
        // With max 5, four stored tries let a fifth in and five refuse. A refused try adds no row,
        // so hammering a name does not lengthen its wait; returning true still commits the sweep.
        if (counted.Int(0, 0) >= max) {
            result = Result::Taken;
            return true;
        }
        const db::Result taken = t.Run("INSERT INTO login_tries (name_key, tried_at) VALUES ($1, $2) RETURNING id",
                                       {std::string_view(key), nowMs});
        if (!taken.ok() || taken.rows() != 1) return failed(taken);
        tryId = taken.Int(0, 0);
        result = Result::Ok;
        return true;
    });
    // A result set inside the body counts only once the transaction has committed, so a failed
    // commit is not reported as Ok.
    return committed ? result : Result::Failure;
}

// A try already swept by a later TakeTry deletes no row and still counts as success.
bool IdentityStore::ForgiveTry(long long tryId) {
    db::Lease c = _db.Acquire();
    if (!c) return false;
    return c->Run("DELETE FROM login_tries WHERE id = $1", {tryId}).ok();
}
