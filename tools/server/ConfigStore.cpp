/*
 * Moves the remote config, the creatives and the pictures between memory and the database. Each
 * import is one transaction that starts with Mark, which records the import and decides whether
 * the rest runs at all. Loads check stored values again before handing them out, so a row altered
 * outside an import is skipped or refused instead of being served. A lease on a connection is
 * taken per call, and failing to get one is reported like a failed statement.
 */
#include "ConfigStore.h"

#include <nettle/sha2.h>

#include <cstdint>
#include <ctime>
#include <nlohmann/json.hpp>
#include <set>

#include "RemoteConfigFile.h"
#include "platform/Log.h"

namespace {

using Json = nlohmann::json;

// Notes a failed statement for the transaction: whether running it all again may help.
bool Failed(const db::Result& r, bool& retry) {
    // On success retry is left as it was.
    if (!r.ok()) retry = r.retryable();
    return !r.ok();
}

// Stores a list in one text column as a JSON array, for example ["a","b"]; NamesBack is the
// reverse.
std::string Names(const std::vector<std::string>& names) { return Json(names).dump(); }

// A stored list of names back as a JSON value for the entry check; a text that does not
// parse stays a text, which the check refuses.
Json NamesBack(const std::string& text) {
    // The false argument turns off exceptions, so broken text comes back as a discarded value
    // instead of throwing.
    Json j = Json::parse(text, nullptr, false);
    return j.is_discarded() ? Json(text) : j;
}

}  // namespace

// SHA-256 as 64 lower-case hex digits. Imports and the picture cache compare these texts to tell
// whether a picture changed.
std::string ConfigStore::Digest(const std::string& bytes) {
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&ctx, SHA256_DIGEST_SIZE, digest);
    static const char HEX[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : digest) {
        // High half first: the byte 0xAF becomes "af".
        out += HEX[b >> 4];
        out += HEX[b & 0xF];
    }
    return out;
}

// With onlyIfEmpty a plain INSERT is used, so an existing row makes it fail and nothing stored is
// touched. Otherwise the row is overwritten with the new source and time. Both forms rely on what
// being unique in config_imports.
ConfigStore::Import ConfigStore::Mark(db::Connection& c, const char* what, const std::string& source, bool onlyIfEmpty,
                                      bool& retry) {
    // The first statement of every import, so two imports of the same kind queue on this row.
    const long long now = static_cast<long long>(std::time(nullptr));
    const db::Result r =
        onlyIfEmpty ? c.Run("INSERT INTO config_imports (what, source, imported_at) VALUES ($1, $2, $3)",
                            {std::string_view(what), std::string_view(source), now})
                    : c.Run("INSERT INTO config_imports (what, source, imported_at) VALUES ($1, $2, $3) "
                            "ON CONFLICT (what) DO UPDATE SET source = excluded.source, imported_at = excluded.imported_at",
                            {std::string_view(what), std::string_view(source), now});
    if (r.ok()) return Import::Done;
    // An expected outcome, not an error: it is not logged and does not ask for a retry.
    if (onlyIfEmpty && r.uniqueViolation()) return Import::AlreadyThere;
    Log::Error("pelmora-server: cannot record the %s import: %s", what, r.error().c_str());
    retry = r.retryable();
    return Import::Failed;
}

// The config is a single row with id 1, so each import replaces the previous text.
ConfigStore::Import ConfigStore::ImportRemoteConfig(const std::string& json, const std::string& source, bool onlyIfEmpty) {
    db::Lease c = _db.Acquire();
    if (!c) return Import::Failed;
    Import outcome = Import::Failed;
    const bool committed = db::InTransaction(*c, [&](db::Connection& t, bool& retry) {
        // Assigned anew at the start of the body, so a repeated run does not keep the result of
        // the one before.
        outcome = Mark(t, REMOTE_CONFIG, source, onlyIfEmpty, retry);
        if (outcome != Import::Done) return false;
        const db::Result r = t.Run("INSERT INTO remote_config (id, body) VALUES (1, $1) "
                                   "ON CONFLICT (id) DO UPDATE SET body = excluded.body",
                                   {std::string_view(json)});
        if (Failed(r, retry)) {
            Log::Error("pelmora-server: cannot store the remote config: %s", r.error().c_str());
            outcome = Import::Failed;
            return false;
        }
        return true;
    });
    // Tested before committed, because the body returns false in this case too and it would
    // otherwise look like a failure.
    if (outcome == Import::AlreadyThere) return outcome;
    // The outcome alone is not enough: it can be Done although the commit itself failed.
    return committed ? Import::Done : Import::Failed;
}

// Creatives are replaced as a whole, pictures only where they differ, which avoids rewriting large
// unchanged bytes. Both happen in one transaction, so creatives and pictures change together.
ConfigStore::Import ConfigStore::ImportInventory(const AdInventory::Contents& contents, const std::string& source,
                                                 bool onlyIfEmpty) {
    // Digests are worked out before the transaction, which then holds its locks briefly.
    std::vector<std::string> digests;
    // digests[i] belongs to contents.pictures[i]; the loop further down relies on the same order.
    for (const auto& p : contents.pictures) digests.push_back(Digest(p.bytes));

    db::Lease c = _db.Acquire();
    if (!c) return Import::Failed;
    Import outcome = Import::Failed;
    const bool committed = db::InTransaction(*c, [&](db::Connection& t, bool& retry) {
        outcome = Mark(t, ADS, source, onlyIfEmpty, retry);
        if (outcome != Import::Done) return false;
        // Takes back the Done from Mark, so every early return below leaves Failed behind.
        outcome = Import::Failed;
        const auto failed = [&](const db::Result& r) {
            if (!Failed(r, retry)) return false;
            Log::Error("pelmora-server: cannot store the ad inventory: %s", r.error().c_str());
            return true;
        };
        if (failed(t.Run("DELETE FROM ad_creatives"))) return false;
        // Numbers the creatives from 0 in the order given; LoadInventory sorts by it to restore
        // that order.
        long long position = 0;
        for (const auto& k : contents.creatives) {
            // The parameters are views, so these texts need to live until Run returns.
            const std::string formats = Names(k.formats), placements = Names(k.placements);
            const db::Result r = t.Run(
                "INSERT INTO ad_creatives (position, id, formats, placements, title, body, cta, background, accent,"
                " duration, picture, weight) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)",
                {position++, std::string_view(k.id), std::string_view(formats), std::string_view(placements),
                 std::string_view(k.title), std::string_view(k.body), std::string_view(k.cta),
                 std::string_view(k.background), std::string_view(k.accent), k.duration, std::string_view(k.picture),
                 k.weight});
            if (failed(r)) return false;
        }
        const db::Result stored = t.Run("SELECT name, digest FROM ad_pictures");
        if (failed(stored)) return false;
        // Starts as name to digest of everything stored; names found in the import are taken out,
        // so what remains at the end is obsolete.
        std::map<std::string, std::string> before;
        for (int i = 0; i < stored.rows(); ++i) before[stored.Text(i, 0)] = stored.Text(i, 1);
        // Example: a, b and c are stored, and the import brings a unchanged, b with new bytes and
        // d. Then a is skipped, b is updated, d is inserted, and c stays in before and is deleted
        // by the last loop.
        for (std::size_t i = 0; i < contents.pictures.size(); ++i) {
            const auto& p = contents.pictures[i];
            const auto it = before.find(p.name);
            // Worked out before the erase below, which invalidates the iterator.
            const bool same = it != before.end() && it->second == digests[i];
            if (it != before.end()) before.erase(it);
            if (same) continue;
            const db::Result r = t.Run(
                "INSERT INTO ad_pictures (name, type, digest, bytes) VALUES ($1, $2, $3, $4) ON CONFLICT (name) DO "
                "UPDATE SET type = excluded.type, digest = excluded.digest, bytes = excluded.bytes",
                {std::string_view(p.name), std::string_view(p.type), std::string_view(digests[i]), db::Blob{p.bytes}});
            if (failed(r)) return false;
        }
        for (const auto& [name, digest] : before) {
            if (failed(t.Run("DELETE FROM ad_pictures WHERE name = $1", {std::string_view(name)}))) return false;
        }
        outcome = Import::Done;
        return true;
    });
    if (outcome == Import::AlreadyThere) return outcome;
    return committed ? Import::Done : Import::Failed;
}

// Tells whether an import was ever recorded, not whether any content is there: an imported
// inventory without creatives counts too. On failure imported stays false, so the return value has
// to be checked first.
bool ConfigStore::Imported(const char* what, bool& imported, std::string& error) {
    imported = false;
    db::Lease c = _db.Acquire();
    if (!c) return error = "the database cannot be reached", false;
    const db::Result r = c->Run("SELECT COUNT(*) FROM config_imports WHERE what = $1", {std::string_view(what)});
    if (!r.ok()) return error = r.error(), false;
    // COUNT always yields one row, so there is no need to check rows() here.
    imported = r.Int(0, 0) > 0;
    return true;
}

bool ConfigStore::LoadRemoteConfig(std::string& json, std::string& error) {
    db::Lease c = _db.Acquire();
    if (!c) return error = "the database cannot be reached", false;
    const db::Result r = c->Run("SELECT body FROM remote_config WHERE id = 1");
    if (!r.ok()) return error = r.error(), false;
    // No stored config is a success with an empty object, not an error.
    if (r.rows() == 0) return json = "{}", true;
    // The text goes through the file's own parser again, so a row that does not parse fails the
    // load.
    return RemoteConfigFile::Parse(r.Text(0, 0), "the stored remote config", json, error);
}

// A bad row is logged and left out while the others are still served; only a database failure
// makes the load return false.
bool ConfigStore::LoadInventory(std::vector<AdInventory::Creative>& out, std::string& error) {
    out.clear();
    db::Lease c = _db.Acquire();
    if (!c) return error = "the database cannot be reached", false;
    // One statement: a snapshot of one import, never half of two.
    const db::Result r = c->Run(
        "SELECT c.id, c.formats, c.placements, c.title, c.body, c.cta, c.background, c.accent, c.duration, c.picture,"
        " c.weight, p.type FROM ad_creatives c LEFT JOIN ad_pictures p ON p.name = c.picture ORDER BY c.position");
    if (!r.ok()) return error = r.error(), false;
    std::set<std::string> seen;
    for (int i = 0; i < r.rows(); ++i) {
        // Rebuilt as an inventory entry and checked by the same rules: the landing page and
        // the fills put these values into pages and addresses.
        Json e = {{"id", r.Text(i, 0)},          {"formats", NamesBack(r.Text(i, 1))},
                  {"placements", NamesBack(r.Text(i, 2))}, {"title", r.Text(i, 3)},
                  {"body", r.Text(i, 4)},        {"cta", r.Text(i, 5)},
                  {"background", r.Text(i, 6)},  {"accent", r.Text(i, 7)},
                  {"duration", r.Real(i, 8)},    {"picture", r.Text(i, 9)},
                  {"weight", r.Real(i, 10)}};
        // The LEFT JOIN keeps creatives whose picture is not stored and gives them a null type,
        // which the lookup below reports as the reason.
        const std::string type = r.IsNull(i, 11) ? std::string() : r.Text(i, 11);
        // Ignores the name it is asked for, since the join has already fetched the type for this
        // row's picture. It returns literals, so the pointers stay valid after the row is gone.
        const AdInventory::PictureLookup lookup = [&](const std::string&, std::string& why) -> const char* {
            if (type == "image/png") return "image/png";
            if (type == "image/jpeg") return "image/jpeg";
            why = type.empty() ? "is not stored" : "has an unknown type";
            return nullptr;
        };
        AdInventory::Creative k;
        std::string why;
        // The id is noted only after the entry passed the check, so a refused row does not block a
        // later good one with the same id. Of two good rows the one with the lower position wins.
        if (!AdInventory::ReadEntry(e, r.Text(i, 0), lookup, k, why) || !seen.insert(k.id).second) {
            Log::Error("pelmora-server: stored creative %s skipped: %s", r.Text(i, 0).c_str(),
                       why.empty() ? "a duplicate id" : why.c_str());
            continue;
        }
        out.push_back(std::move(k));
    }
    return true;
}

// Leaves the bytes in the database; they are fetched one picture at a time by LoadPicture.
bool ConfigStore::LoadPictureIndex(std::map<std::string, PictureInfo>& out, std::string& error) {
    out.clear();
    db::Lease c = _db.Acquire();
    if (!c) return error = "the database cannot be reached", false;
    const db::Result r = c->Run("SELECT name, type, digest FROM ad_pictures");
    if (!r.ok()) return error = r.error(), false;
    for (int i = 0; i < r.rows(); ++i) {
        // ConfigCache refuses such names before it looks in the index, so they could not be
        // requested anyway.
        if (!AdInventory::IsPlainName(r.Text(i, 0))) continue;
        out[r.Text(i, 0)] = {r.Text(i, 1), r.Text(i, 2)};
    }
    return true;
}

// False means the database failed, which lets the caller fall back on an older copy. True with
// found false means there is nothing to serve, and then out and digest are left untouched.
bool ConfigStore::LoadPicture(const std::string& name, AdInventory::Picture& out, std::string& digest, bool& found,
                              std::string& error) {
    found = false;
    db::Lease c = _db.Acquire();
    if (!c) return error = "the database cannot be reached", false;
    const db::Result r = c->Run("SELECT type, digest, bytes FROM ad_pictures WHERE name = $1", {std::string_view(name)});
    if (!r.ok()) return error = r.error(), false;
    if (r.rows() == 0) return true;
    // The type is what the bytes say, whatever the row claims.
    const char* type = AdInventory::PictureType(r.Text(0, 2));
    // Bytes of no recognised picture type count as not found, not as an error.
    if (!type) return true;
    out = {name, type, r.Text(0, 2)};
    // Read in the same statement as the bytes, so the two belong to the same version of the row.
    digest = r.Text(0, 1);
    found = true;
    return true;
}
