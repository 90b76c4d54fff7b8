/*
 * Turns the skins' JSON into a checked list of entries, each with its materials and icon. Load and
 * Parse differ only in where the text comes from: both hand the opened file to Read, which passes
 * each element of the list to ReadEntry and its helpers. The helpers carry on after a problem and
 * gather errors in the DataFile, so one attempt can report several mistakes. Textures are drawn,
 * and the caller's list replaced, only once the whole file has passed. Find depends on the id
 * order that ReadEntry enforces.
 */
#include "scene/SkinCatalogue.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

// The file: {"skins": [entry, ...]}, entry k having id "k+1"; skin "1" is the default
// skin and must be unlocked by default. An entry:
//   id, name, body {pattern, colors [2]}, head {pattern, colors [2]},
//   collectibleBaseColor, collectibleTextColor,
//   playerRotation, playerBodyRotation, collectibleRotation (optional, degrees),
//   challenge {kind, maxValue, watchAdCounter, isUnlockedByDefault, itemDescription}.
// A skin with watchAdCounter > 0 can also be won by rewarded videos; kind "videos" (no
// maxValue) makes it won by videos only.

namespace {

// Applies to each component's size whatever its sign, so one full turn either way is still
// accepted.
constexpr float MAX_ANGLE = 360.0f;

struct NamedKind {
    const char* name;
    SkinCatalogue::ChallengeKind kind;
};

// Used in both directions: ReadChallenge looks up the name, KindName the kind. A new kind also has
// to go into ReadChallenge's error message, which spells the names out by hand, and into the
// switch of the shop builder.
constexpr NamedKind KINDS[] = {
    {"playedGames", SkinCatalogue::ChallengeKind::PlayedGames},
    {"completedLevels", SkinCatalogue::ChallengeKind::CompletedLevels},
    {"sessionScore", SkinCatalogue::ChallengeKind::SessionScore},
    {"videos", SkinCatalogue::ChallengeKind::Videos},
};

// Any member not in the list is a typo the reader would otherwise skip in silence.
bool OnlyKnown(const DataFile::Node& node, std::initializer_list<const char*> known) {
    bool ok = true;
    for (const std::string& key : node.MemberNames()) {
        if (std::none_of(known.begin(), known.end(), [&](const char* k) { return key == k; })) {
            std::string list;
            for (const char* k : known) list += (list.empty() ? "" : ", ") + std::string(k);
            node.AddError(key, "is not a known field (known: " + list + ")");
            ok = false;
        }
    }
    return ok;
}

// Fills out piece by piece, so after a false result it may hold a pattern without its colours;
// Read throws such entries away.
bool ReadLook(const DataFile::Node& entry, const char* field, SkinLooks::Look& out) {
    const DataFile::Node node = entry.Object(field);
    if (!node.valid()) return false;
    bool ok = OnlyKnown(node, {"pattern", "colors"});
    std::string pattern;
    // A value that was read but matches no pattern gets an error with the choices, quoting at most
    // 32 characters of it. If nothing was read, the string is still empty and the next branch just
    // marks the failure.
    if (node.Read("pattern", pattern) && !SkinLooks::ParsePattern(pattern, out.pattern)) {
        node.AddError("pattern", "is \"" + pattern.substr(0, 32) + "\", not one of: " + SkinLooks::PatternNames());
        ok = false;
    } else if (pattern.empty()) {
        ok = false;
    }
    std::vector<Color> colors;
    if (!node.Read("colors", colors)) {
        ok = false;
    } else if (colors.size() != 2) {
        node.AddError("colors", "must hold two colours, got " + std::to_string(colors.size()));
        ok = false;
    } else {
        out.first = colors[0];
        out.second = colors[1];
    }
    return ok;
}

bool ReadAngles(const DataFile::Node& entry, const char* field, Vector3& out) {
    if (!entry.Has(field)) return true;  // the record's default
    Vector3 v;
    // Read into a local first, so that out keeps its default unless the angles are also in range.
    if (!entry.Read(field, v)) return false;
    // The largest of the three magnitudes decides: (0, -360, 90) passes, (0, 0, 361) is refused.
    if (std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}) > MAX_ANGLE) {
        entry.AddError(field, "must hold angles from -360 to 360 degrees");
        return false;
    }
    out = v;
    return true;
}

// Both ends are allowed: with 1 to 1000000, the values 1 and 1000000 pass and 0 gets an error.
bool InRange(const DataFile::Node& node, const char* field, int v, int lo, int hi) {
    if (v >= lo && v <= hi) return true;
    node.AddError(field, "must be from " + std::to_string(lo) + " to " + std::to_string(hi) + ", got " + std::to_string(v));
    return false;
}

// The kind is read first because it decides whether maxValue may appear and how low watchAdCounter
// may go. An unknown kind leaves the entry's default, PlayedGames, so the remaining fields are
// still checked as for a skin with a counter.
bool ReadChallenge(const DataFile::Node& entry, int k, SkinCatalogue::Entry& out) {
    const DataFile::Node node = entry.Object("challenge");
    if (!node.valid()) return false;
    bool ok = OnlyKnown(node, {"kind", "maxValue", "watchAdCounter", "isUnlockedByDefault", "itemDescription"});
    std::string kind;
    if (node.Read("kind", kind)) {
        const auto* found = std::find_if(std::begin(KINDS), std::end(KINDS), [&](const NamedKind& n) { return kind == n.name; });
        if (found == std::end(KINDS)) {
            node.AddError("kind", "is \"" + kind.substr(0, 32) + "\", not one of: playedGames, completedLevels, sessionScore, videos");
            ok = false;
        } else {
            out.kind = found->kind;
        }
    } else {
        ok = false;
    }
    ChallengeItem& item = out.item;
    const bool videosOnly = out.kind == SkinCatalogue::ChallengeKind::Videos;
    if (videosOnly) {
        // Won only by videos: no counter goal, and at least one video to watch.
        if (node.Has("maxValue")) {
            node.AddError("maxValue", "has no meaning for a skin won only by videos; leave it out");
            ok = false;
        }
        item.maxValue = ChallengeItem::VIDEOS_ONLY_GOAL;
    } else {
        // The order matters: the range is tested only on a number that was read, and the earlier
        // result comes last so that a previous failure cannot skip this check.
        ok = node.Read("maxValue", item.maxValue) && InRange(node, "maxValue", item.maxValue, 1, SkinCatalogue::MAX_GOAL) && ok;
    }
    ok = node.Read("watchAdCounter", item.watchAdCounter) &&
         InRange(node, "watchAdCounter", item.watchAdCounter, videosOnly ? 1 : 0, SkinCatalogue::MAX_VIDEOS) && ok;
    ok = node.Read("isUnlockedByDefault", item.isUnlockedByDefault) && ok;
    if (node.Read("itemDescription", item.itemDescription) && item.itemDescription.empty()) {
        node.AddError("itemDescription", "must not be empty: the popups show it");
        ok = false;
    }
    // The first launch selects skin 1, so it must be wearable from the start.
    if (k == 0 && node.Has("isUnlockedByDefault") && !item.isUnlockedByDefault) {
        node.AddError("isUnlockedByDefault", "must be true for skin \"1\", the skin of the first launch");
        ok = false;
    }
    return ok;
}

// Position k in the list, counted from 0, fixes the id the entry must carry: the third entry has k
// = 2 and must say "3".
bool ReadEntry(const DataFile::Node& entry, int k, SkinCatalogue::Entry& out) {
    if (!entry.IsObject()) {
        entry.AddError("", "must be an object describing a skin");
        return false;
    }
    bool ok = OnlyKnown(entry, {"id", "name", "body", "head", "collectibleBaseColor", "collectibleTextColor",
                                "playerRotation", "playerBodyRotation", "collectibleRotation", "challenge"});
    ChallengeItem& item = out.item;
    std::string id;
    const std::string wanted = std::to_string(k + 1);
    if (!entry.Read("id", id)) {
        ok = false;
    } else if (id != wanted) {
        // Ids are the shop entries' names and the settings keys' suffixes: 1, 2, 3... in order.
        entry.AddError("id", "is \"" + id.substr(0, 32) + "\", must be \"" + wanted + "\"" +
                                 (k == 0 ? " (the default skin comes first)" : ": ids run 1, 2, 3... in order, each once"));
        ok = false;
    }
    // Taken from the position, not converted from the text, so it is a proper number even when the
    // id in the file is wrong.
    item.id = k + 1;
    if (entry.Read("name", item.name) && item.name.empty()) {
        entry.AddError("name", "must not be empty: the shop shows it");
        ok = false;
    } else if (item.name.empty()) {
        ok = false;
    }
    // Each call stands to the left of "&& ok": written the other way round, the first failure
    // would keep the later fields from being checked.
    ok = ReadLook(entry, "body", out.body) && ok;
    ok = ReadLook(entry, "head", out.head) && ok;
    ok = entry.Read("collectibleBaseColor", item.collectibleBaseColor) && ok;
    ok = entry.Read("collectibleTextColor", item.collectibleTextColor) && ok;
    ok = ReadAngles(entry, "playerRotation", item.playerRotation) && ok;
    ok = ReadAngles(entry, "playerBodyRotation", item.playerBodyRotation) && ok;
    ok = ReadAngles(entry, "collectibleRotation", item.collectibleRotation) && ok;
    ok = ReadChallenge(entry, k, out) && ok;
    return ok;
}

}  // namespace

// Works in two passes over a local list: first every entry is read and checked, then the looks are
// made. An early return therefore leaves out as it was.
bool SkinCatalogue::Read(DataFile& file, SkinCatalogue& out) {
    const DataFile::Node root = file.root();
    if (!root.IsObject()) {
        file.AddError("", "must be an object with the list \"skins\"");
        return false;
    }
    // The result is not kept; an unknown field at the top still counts through the file.ok() test
    // further down.
    OnlyKnown(root, {"skins"});
    const DataFile::Node skins = root.Array("skins");
    if (!skins.valid()) return false;
    if (skins.size() == 0) {
        root.AddError("skins", "is empty: the catalogue needs at least skin \"1\", the default skin");
        return false;
    }
    std::vector<Entry> entries(static_cast<std::size_t>(skins.size()));
    bool ok = true;
    for (int k = 0; k < skins.size(); ++k) ok = ReadEntry(skins.At(k), k, entries[static_cast<std::size_t>(k)]) && ok;
    if (!ok || !file.ok()) return false;
    // Looks are made only for a good file: nothing is drawn for a catalogue that is refused.
    for (Entry& e : entries) {
        // Skin 3 gets materials named "skin3Body" and "skin3Head".
        const std::string name = "skin" + std::to_string(e.item.id);
        e.item.material = SkinLooks::MakeMaterial(e.body, name + "Body");
        e.item.headMaterial = SkinLooks::MakeMaterial(e.head, name + "Head");
        // The head comes before the body in this call, and only the body's rotation is passed: the
        // icon's head is drawn unturned.
        e.item.challengeIcon = SkinLooks::MakeIcon(e.head, e.body, e.item.playerBodyRotation);
    }
    // Replaces the whole list, so pointers from an earlier Find and references into entries() must
    // not be used after a second load into the same catalogue.
    out._entries = std::move(entries);
    return true;
}

bool SkinCatalogue::Load(const std::string& path, SkinCatalogue& out, std::string& error) {
    DataFile file;
    const bool ok = file.Load(path) && Read(file, out);
    // Written on success too, so whatever the caller's string held before is overwritten.
    error = file.FormatErrors();
    return ok;
}

bool SkinCatalogue::Parse(std::string_view text, std::string name, SkinCatalogue& out, std::string& error) {
    DataFile file;
    const bool ok = file.Parse(text, std::move(name)) && Read(file, out);
    error = file.FormatErrors();
    return ok;
}

const SkinCatalogue::Entry* SkinCatalogue::Find(int id) const {
    // Ids start at 1 and the list at 0: with 12 skins, id 12 is element 11, while 0 and 13 give
    // null.
    if (id < 1 || id > static_cast<int>(_entries.size())) return nullptr;
    return &_entries[static_cast<std::size_t>(id - 1)];
}

const char* SkinCatalogue::KindName(ChallengeKind kind) {
    for (const NamedKind& n : KINDS) {
        if (n.kind == kind) return n.name;
    }
    return "playedGames";
}
