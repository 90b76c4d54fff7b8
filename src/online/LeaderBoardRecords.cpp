/*
 * Converts the leaderboard's nested records to JSON and back. Each record type has a Write
 * overload that builds an ordered object from its fields and inner records, and a Read overload
 * that goes down the same shape through the Field helpers, which decide by target type whether a
 * value is taken. Dump turns a built object into text, and ParseObject turns text into an object
 * for Read. WriteUploadText skips the object altogether, so its keys, their order and its escaping
 * have to stay in step with Write and Dump.
 */
#include "online/LeaderBoardRecords.h"

#include <cmath>
#include <limits>

#include "platform/Utf8.h"

namespace LeaderBoardJson {

namespace {

using nlohmann::json;

// Null means either that j is no object or that the key is absent, so callers need one test. A
// JSON null still comes back as a pointer and is turned away by the type checks in Field. The
// result points into j.
const json* Member(const json& j, const char* key) {
    if (!j.is_object()) return nullptr;
    const auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

void Field(const json& j, const char* key, std::string& out) {
    if (const json* v = Member(j, key); v && v->is_string()) out = v->get<std::string>();
}

// The parser stores 5 as unsigned and -5 as signed, so both integer branches see ordinary input.
// With a 32-bit int, 2147483647 is taken and 2147483648 leaves out unchanged.
void Field(const json& j, const char* key, int& out) {
    const json* v = Member(j, key);
    if (!v) return;
    if (v->is_number_integer()) {
        // Signed and unsigned both land here; compare in the widest type before narrowing.
        if (v->is_number_unsigned()) {
            const auto u = v->get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) out = static_cast<int>(u);
        } else {
            const auto s = v->get<std::int64_t>();
            if (s >= std::numeric_limits<int>::min() && s <= std::numeric_limits<int>::max()) out = static_cast<int>(s);
        }
    } else if (v->is_number_float()) {
        const double d = v->get<double>();
        // Takes 3.0 as 3 and drops 3.5. The range has to be tested before the cast, because
        // converting a double that does not fit an int is undefined behaviour.
        if (std::isfinite(d) && d == std::floor(d) && d >= std::numeric_limits<int>::min() &&
            d <= std::numeric_limits<int>::max()) {
            out = static_cast<int>(d);
        }
    }
}

void Field(const json& j, const char* key, std::vector<std::string>& out) {
    const json* v = Member(j, key);
    if (!v || !v->is_array()) return;
    // Cleared only once the value is known to be an array: a wrong type keeps the old list, while
    // [] empties it. Entries that are not strings are skipped.
    out.clear();
    for (const json& e : *v) {
        if (e.is_string()) out.push_back(e.get<std::string>());
    }
}

// The records live in the global namespace, so argument-dependent lookup does not search
// LeaderBoardJson. These templates find only the Read and Write overloads declared ahead of them
// in the header; a new record type needs its declarations there.
template <typename Record>
void Field(const json& j, const char* key, Record& out) {
    if (const json* v = Member(j, key); v && v->is_object()) Read(*v, out);
}

template <typename Record>
void Field(const json& j, const char* key, std::optional<Record>& out) {
    if (const json* v = Member(j, key); v && v->is_object()) {
        // Starts from a fresh record, so nothing from an earlier read survives. Even {} makes the
        // optional hold a value, with its fields at their defaults, whereas an absent key leaves
        // it as it was.
        out.emplace();
        Read(*v, *out);
    }
}

template <typename Record>
void Field(const json& j, const char* key, std::vector<Record>& out) {
    const json* v = Member(j, key);
    if (!v || !v->is_array()) return;
    out.clear();
    for (const json& e : *v) {
        if (!e.is_object()) continue;
        // A new record per entry keeps one entry's values from filling keys missing in the next.
        Record r;
        Read(e, r);
        out.push_back(std::move(r));
    }
}

template <typename Record>
void Put(Ordered& j, const char* key, const std::optional<Record>& value) {
    if (value) j[key] = Write(*value);
}

}  // namespace

Ordered Write(const RankModules& r) {
    Ordered j = Ordered::object();
    // Made an array first so that an empty list is written as [] and not left out.
    j["getRankList"] = Ordered::array();
    for (const auto& s : r.getRankList) j["getRankList"].push_back(s);
    return j;
}

Ordered Write(const RankListParams& r) {
    Ordered j = Ordered::object();
    j["modules"] = Write(r.modules);
    return j;
}

Ordered Write(const UploadUserInfo& r) {
    Ordered j = Ordered::object();
    j["facebookId"] = r.facebookId;
    j["accessToken"] = r.accessToken;
    j["grade"] = r.grade;
    j["level"] = r.level;
    j["country"] = r.country;
    return j;
}

Ordered Write(const Modules& r) {
    Ordered j = Ordered::object();
    j["uploadUserInfo"] = Write(r.uploadUserInfo);
    return j;
}

Ordered Write(const PostPersonParams& r) {
    Ordered j = Ordered::object();
    j["modules"] = Write(r.modules);
    return j;
}

// Here grade and rank go out as numbers, while UploadUserInfo carries grade as text. Read is
// equally strict: "grade":"3" leaves a new PersonInfo at 0, and "grade":3 leaves a new
// UploadUserInfo's grade empty.
Ordered Write(const PersonInfo& r) {
    Ordered j = Ordered::object();
    j["facebookId"] = r.facebookId;
    j["accessToken"] = r.accessToken;
    j["grade"] = r.grade;
    j["level"] = r.level;
    j["country"] = r.country;
    j["name"] = r.name;
    j["head"] = r.head;
    j["rank"] = r.rank;
    return j;
}

Ordered Write(const GetRankList& r) {
    Ordered j = Ordered::object();
    j["errno"] = r.errNo;
    j["msg"] = r.msg;
    j["data"] = Ordered::array();
    for (const auto& p : r.data) j["data"].push_back(Write(p));
    return j;
}

Ordered Write(const RankInfoModules& r) {
    Ordered j = Ordered::object();
    Put(j, "getRankList", r.getRankList);
    return j;
}

Ordered Write(const Root& r) {
    Ordered j = Ordered::object();
    j["errno"] = r.errNo;
    j["msg"] = r.msg;
    j["t"] = r.t;
    Put(j, "modules", r.modules);
    return j;
}

Ordered Write(const RatingData& r) {
    Ordered j = Ordered::object();
    j["rank"] = r.rank;
    return j;
}

Ordered Write(const RatingInfo& r) {
    Ordered j = Ordered::object();
    j["errno"] = r.errNo;
    j["msg"] = r.msg;
    Put(j, "data", r.data);
    return j;
}

Ordered Write(const RatingInfoModules& r) {
    Ordered j = Ordered::object();
    Put(j, "uploadUserInfo", r.uploadUserInfo);
    return j;
}

Ordered Write(const RatingRoot& r) {
    Ordered j = Ordered::object();
    j["errno"] = r.errNo;
    j["msg"] = r.msg;
    j["t"] = r.t;
    Put(j, "modules", r.modules);
    return j;
}

namespace {

// A JSON string as the library writes it without ensure_ascii: the two-character escapes,
// \u00xx for the other control characters, everything else as it is.
bool AppendJsonString(std::string& out, std::string_view value) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < value.size();) {
        // A length of 0 ends the write with part of the string already in out, so the text is
        // unusable after false. Longer sequences are copied whole, and only single bytes reach the
        // escaping below.
        const std::size_t n = Utf8::SequenceLength(value, i);
        if (n == 0) return false;
        if (n > 1) {
            out.append(value.substr(i, n));
            i += n;
            continue;
        }
        const char c = value[i++];
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += HEX[(c >> 4) & 0xf];
                    out += HEX[c & 0xf];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return true;
}

}  // namespace

bool WriteUploadText(std::string& out, std::string_view facebookId, std::string_view accessToken,
                     std::string_view grade, std::string_view level, std::string_view country) {
    // assign reuses the storage out already has. The fragments repeat the field order of
    // Write(UploadUserInfo), so a field added or moved there has to change here too, or the two
    // texts differ.
    out.assign(R"({"modules":{"uploadUserInfo":{"facebookId":)");
    if (!AppendJsonString(out, facebookId)) return false;
    out += R"(,"accessToken":)";
    if (!AppendJsonString(out, accessToken)) return false;
    out += R"(,"grade":)";
    if (!AppendJsonString(out, grade)) return false;
    out += R"(,"level":)";
    if (!AppendJsonString(out, level)) return false;
    out += R"(,"country":)";
    if (!AppendJsonString(out, country)) return false;
    out += "}}}";
    return true;
}

// Indent -1 gives one line without spaces, and ensure_ascii false leaves non-ASCII characters as
// UTF-8, as AppendJsonString does.
std::string Dump(const Ordered& json) { return json.dump(-1, ' ', false, Ordered::error_handler_t::replace); }

void Read(const json& j, RankModules& out) { Field(j, "getRankList", out.getRankList); }
void Read(const json& j, RankListParams& out) { Field(j, "modules", out.modules); }

void Read(const json& j, UploadUserInfo& out) {
    Field(j, "facebookId", out.facebookId);
    Field(j, "accessToken", out.accessToken);
    Field(j, "grade", out.grade);
    Field(j, "level", out.level);
    Field(j, "country", out.country);
}

void Read(const json& j, Modules& out) { Field(j, "uploadUserInfo", out.uploadUserInfo); }
void Read(const json& j, PostPersonParams& out) { Field(j, "modules", out.modules); }

void Read(const json& j, PersonInfo& out) {
    Field(j, "facebookId", out.facebookId);
    Field(j, "accessToken", out.accessToken);
    Field(j, "grade", out.grade);
    Field(j, "level", out.level);
    Field(j, "country", out.country);
    Field(j, "name", out.name);
    Field(j, "head", out.head);
    Field(j, "rank", out.rank);
}

void Read(const json& j, GetRankList& out) {
    Field(j, "errno", out.errNo);
    Field(j, "msg", out.msg);
    Field(j, "data", out.data);
}

void Read(const json& j, RankInfoModules& out) { Field(j, "getRankList", out.getRankList); }

void Read(const json& j, Root& out) {
    Field(j, "errno", out.errNo);
    Field(j, "msg", out.msg);
    Field(j, "t", out.t);
    Field(j, "modules", out.modules);
}

void Read(const json& j, RatingData& out) { Field(j, "rank", out.rank); }

void Read(const json& j, RatingInfo& out) {
    Field(j, "errno", out.errNo);
    Field(j, "msg", out.msg);
    Field(j, "data", out.data);
}

void Read(const json& j, RatingInfoModules& out) { Field(j, "uploadUserInfo", out.uploadUserInfo); }

void Read(const json& j, RatingRoot& out) {
    Field(j, "errno", out.errNo);
    Field(j, "msg", out.msg);
    Field(j, "t", out.t);
    Field(j, "modules", out.modules);
}

bool ParseObject(std::string_view text, nlohmann::json& out) {
    // With exceptions turned off, bad or empty text gives a discarded value. out is assigned only
    // after both tests, so a failed call leaves it alone; [] parses but is refused for its top.
    json j = json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    out = std::move(j);
    return true;
}

}  // namespace LeaderBoardJson
