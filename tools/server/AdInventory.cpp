/*
 * Loads an ad inventory from one directory: inventory.json with the creatives, and the picture
 * files beside it. Read takes the pictures into memory first, then checks each entry with
 * ReadEntry, which accepts a creative only if its picture is among those loaded. A bad entry or
 * picture is left out and the rest goes on, while an unreadable or malformed inventory.json fails
 * the whole read. Names pass IsPlainName before they become part of a path.
 */
#include "AdInventory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <map>
#include <set>

#include "platform/Log.h"

namespace {

constexpr const char* FORMATS[] = {"interstitial", "rewarded", "banner", "native"};
// Used only for the unknown-field message. A field newly read in ReadEntry must be added here too,
// or it is logged as ignored although it takes effect.
constexpr const char* FIELDS[] = {"id",    "formats", "placements", "title",   "body",  "cta",
                                  "background", "accent", "duration", "picture", "weight"};

// Records why an entry or picture is refused; false, for returning at once.
bool Fail(std::string& why, std::string text) {
    why = std::move(text);
    return false;
}

bool IsColour(const std::string& s) {
    if (s.size() != 7 || s[0] != '#') return false;
    // The cast matters because isxdigit is undefined for negative values, which a plain char can
    // hold for non-ASCII bytes.
    return std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

// Fills out field by field and stops at the first failure with the reason in why. After false, out
// may be half filled and must be thrown away, as Read does. Unknown fields are logged but do not
// refuse the entry.
bool AdInventory::ReadEntry(const nlohmann::json& e, const std::string& name, const PictureLookup& pictures,
                            Creative& out, std::string& why) {
    if (!e.is_object()) return Fail(why, "not an object");
    for (auto it = e.begin(); it != e.end(); ++it) {
        if (std::find_if(std::begin(FIELDS), std::end(FIELDS), [&](const char* f) { return it.key() == f; }) == std::end(FIELDS)) {
            Log::Error("pelmora-server: inventory entry %s: unknown field \"%s\" ignored", name.c_str(), it.key().c_str());
        }
    }
    // A missing optional key leaves dst as it was. The length limit counts bytes, so a non-ASCII
    // text reaches it with fewer characters.
    const auto text = [&](const char* key, std::string& dst, bool required) {
        const auto it = e.find(key);
        if (it == e.end()) return required ? Fail(why, std::string("no ") + key) : true;
        if (!it->is_string()) return Fail(why, std::string(key) + " is not a text");
        dst = it->get<std::string>();
        if (dst.size() > AdInventory::MAX_TEXT_LENGTH) return Fail(why, std::string(key) + " is too long");
        return true;
    };
    // A missing key keeps the value the Creative already has. Both bounds are inclusive, and the
    // finite test is needed because NaN would pass both comparisons.
    const auto number = [&](const char* key, double& dst, double low, double high) {
        const auto it = e.find(key);
        if (it == e.end()) return true;
        if (!it->is_number()) return Fail(why, std::string(key) + " is not a number");
        const double v = it->get<double>();
        if (!std::isfinite(v) || v > high || v < low) {
            return Fail(why, std::string(key) + " is out of range");
        }
        dst = v;
        return true;
    };
    // The formats flag switches two rules: formats must be present, non-empty and known, while
    // placements may be missing or empty and need only plain names. Repeats are dropped, so
    // ["banner", "banner"] yields one format.
    const auto names = [&](const char* key, std::vector<std::string>& dst, bool formats) {
        const auto it = e.find(key);
        if (it == e.end()) return formats ? Fail(why, "no formats") : true;
        if (!it->is_array() || (formats && it->empty())) return Fail(why, std::string(key) + " is not a list of names");
        for (const auto& n : *it) {
            if (!n.is_string()) return Fail(why, std::string(key) + " is not a list of names");
            const std::string s = n.get<std::string>();
            if (formats && !AdInventory::IsKnownFormat(s)) return Fail(why, "unknown format \"" + s + "\"");
            if (!formats && !AdInventory::IsPlainName(s)) return Fail(why, "bad placement name \"" + s + "\"");
            if (std::find(dst.begin(), dst.end(), s) == dst.end()) dst.push_back(s);
        }
        return true;
    };

    if (!text("id", out.id, true)) return false;
    if (!AdInventory::IsPlainName(out.id)) return Fail(why, "bad id");
    if (!names("formats", out.formats, true) || !names("placements", out.placements, false)) return false;
    if (!text("title", out.title, true) || !text("body", out.body, false) || !text("cta", out.cta, true)) return false;
    if (!text("background", out.background, true) || !text("accent", out.accent, true)) return false;
    if (!IsColour(out.background)) return Fail(why, "background is not #RRGGBB");
    if (!IsColour(out.accent)) return Fail(why, "accent is not #RRGGBB");
    if (!number("duration", out.duration, AdInventory::MIN_DURATION, AdInventory::MAX_DURATION)) return false;
    if (!number("weight", out.weight, 0.0, 1e6)) return false;
    if (!text("picture", out.picture, true)) return false;
    if (!AdInventory::IsPlainName(out.picture)) return Fail(why, "bad picture name");
    std::string pictureWhy;
    // The lookup returns null on failure and puts the reason in pictureWhy, giving for example
    // "picture file a.png is missing".
    if (!pictures(out.picture, pictureWhy)) return Fail(why, "picture " + pictureWhy);
    return true;
}

bool AdInventory::Creative::HasFormat(const std::string& format) const {
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

bool AdInventory::Creative::ServesPlacement(const std::string& tag) const {
    // An empty list means no restriction, so a creative without placements serves any tag.
    return placements.empty() || std::find(placements.begin(), placements.end(), tag) != placements.end();
}

// The parameter has been moved from by the time _watch is built, so the path is made from the
// member. That needs _dir to be declared before _watch, since members are initialised in
// declaration order.
AdInventory::AdInventory(std::string dir) : _dir(std::move(dir)), _watch(_dir + "/inventory.json") {}

bool AdInventory::IsKnownFormat(const std::string& format) {
    return std::find_if(std::begin(FORMATS), std::end(FORMATS), [&](const char* f) { return format == f; }) != std::end(FORMATS);
}

// Without a slash or a leading dot a name cannot leave the directory or be "." or "..". The
// explicit ranges keep the test independent of the locale, unlike isalnum.
bool AdInventory::IsPlainName(const std::string& name) {
    if (name.empty() || name.size() > MAX_NAME_LENGTH || name[0] == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    });
}

// Judges by the leading bytes and ignores the file name; a picture damaged further on still gets a
// type. The results are string literals, so they stay valid after bytes is gone.
const char* AdInventory::PictureType(const std::string& bytes) {
    static const char PNG[] = "\x89PNG\r\n\x1a\n";
    if (bytes.size() >= 8 && bytes.compare(0, 8, PNG, 8) == 0) return "image/png";
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xFF\xD8\xFF", 3) == 0) return "image/jpeg";
    return nullptr;
}

const char* AdInventory::PictureFileType(const std::string& dir, const std::string& name, std::string& why) {
    if (!IsPlainName(name)) {
        why = "is not a plain file name";
        return nullptr;
    }
    const std::string path = dir + "/" + name;
    struct stat st {};
    std::FILE* f = nullptr;
    // Each failing branch leaves f null, so one test below covers them all. The regular-file test
    // comes before fopen because opening a pipe could block.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "file " + name + " is missing";
    } else if (static_cast<unsigned long long>(st.st_size) > MAX_PICTURE_BYTES) {
        why = "file " + name + " is too large";
    } else if (!(f = std::fopen(path.c_str(), "rb"))) {
        why = "file " + name + " cannot be read";
    }
    if (!f) return nullptr;
    char head[8] = {};
    const std::size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // Builds the string from the n bytes read, so a short file is not padded with zeros; an empty
    // one gets no type.
    const char* type = PictureType(std::string(head, n));
    if (!type) why = "file " + name + " is neither PNG nor JPEG";
    return type;
}

void AdInventory::ReadPictures(std::vector<Picture>& out) const {
    DIR* folder = ::opendir(_dir.c_str());
    // A folder that cannot be opened yields no pictures and no error here; entries that need one
    // are then refused in Read.
    if (!folder) return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder)) {
        if (IsPlainName(entry->d_name)) names.emplace_back(entry->d_name);
    }
    ::closedir(folder);
    // readdir gives no particular order, so sorting keeps the picture list the same from one read
    // to the next.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string why, bytes, error;
        const char* type = PictureFileType(_dir, name, why);
        if (!type) continue;  // not a picture: inventory.json, notes, ...
        if (!FileWatch::Read(_dir + "/" + name, MAX_PICTURE_BYTES, bytes, error) || !PictureType(bytes)) {
            // Changed between the look and the read: left out, as an unreadable file would be.
            Log::Error("pelmora-server: picture %s left out: %s", name.c_str(), error.c_str());
            continue;
        }
        // Braces evaluate from left to right, so the type is taken from bytes before they are
        // moved away.
        out.push_back({name, PictureType(bytes), std::move(bytes)});
    }
}

bool AdInventory::Read(Contents& out, std::string& error) const {
    // Cleared first, so a failed read leaves empty contents and not those of an earlier call.
    out = {};
    std::string text;
    if (!FileWatch::Read(_watch.path(), MAX_FILE_BYTES, text, error)) return false;
    // The false turns exceptions off: bad JSON comes back as a discarded value, tested next.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) return error = _watch.path() + " is not valid JSON", false;
    if (!doc.is_object() || !doc.contains("creatives") || !doc["creatives"].is_array()) {
        return error = _watch.path() + " has no \"creatives\" list", false;
    }
    ReadPictures(out.pictures);
    std::map<std::string, const char*> types;
    for (const Picture& p : out.pictures) types[p.name] = PictureType(p.bytes);  // static texts
    // A creative's picture must be one of the pictures read; otherwise the file says why.
    const PictureLookup lookup = [&](const std::string& name, std::string& why) -> const char* {
        const auto it = types.find(name);
        if (it != types.end()) return it->second;
        // Runs only to find the reason. If the file looks fine now although it was not loaded, why
        // is still empty and gets a general text.
        if (PictureFileType(_dir, name, why)) why = "file " + name + " cannot be read";
        return nullptr;
    };
    std::set<std::string> seen;
    int index = 0;
    for (const auto& e : doc["creatives"]) {
        // This name is only for the log, as the id has not been checked yet; an entry without a
        // text id appears as "no id".
        const bool named = e.is_object() && e.contains("id") && e["id"].is_string();
        const std::string name = named ? e["id"].get<std::string>() : "no id";
        Creative c;
        std::string why;
        bool ok = ReadEntry(e, name, lookup, c, why);
        // Only accepted entries claim their id. If entry 0 with id "a" is refused, entry 1 may
        // still use "a"; if entry 0 was accepted, entry 1 is skipped.
        if (ok && !seen.insert(c.id).second) ok = Fail(why, "the id is used by an earlier entry");
        if (!ok) {
            Log::Error("pelmora-server: inventory entry %d (%s) skipped: %s", index, name.c_str(), why.c_str());
        } else {
            out.creatives.push_back(std::move(c));
        }
        // Counts skipped entries too, so the logged number is the zero-based position in the
        // file's list.
        ++index;
    }
    return true;
}
