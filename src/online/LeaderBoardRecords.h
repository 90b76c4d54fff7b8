// The leaderboard's request and answer records and their JSON form. LeaderBoardModel writes
// the requests and reads the answers; the companion server does the opposite with the same
// functions, so both ends agree on every key.
//
// Writing: compact JSON, keys in field order, every field written (an absent nested answer
// object is left out). Reading is tolerant: a missing key keeps the field's default, an
// unknown key is ignored, and a value of the wrong type is read as if it were missing
// (an int field takes only whole numbers that fit; a text field only strings); an entry of
// a record list that is not an object is dropped. Only text that is not JSON, or whose top
// is not an object, fails to parse.
//
// The JSON key "errno" is held in a field named errNo: errno is a macro of the C library.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// ---- requests ----

struct RankModules {
    std::vector<std::string> getRankList;  // always empty
};

struct RankListParams {
    RankModules modules;
};

// Access token is a secret: never log a record that holds one, or its JSON.
struct UploadUserInfo {
    std::string facebookId;   // empty when not logged in
    std::string accessToken;  // empty when not logged in
    std::string grade;        // decimal text
    std::string level;        // decimal text, one-based
    std::string country;
};

struct Modules {
    UploadUserInfo uploadUserInfo;
};

struct PostPersonParams {
    Modules modules;
};

// ---- answers ----

struct PersonInfo {
    std::string facebookId;
    std::string accessToken;
    int grade = 0;
    std::string level;
    std::string country;
    std::string name;
    std::string head;  // picture address, may be empty
    int rank = 0;      // 1 is the best
};

struct GetRankList {
    int errNo = 0;
    std::string msg;
    std::vector<PersonInfo> data;  // a missing list reads as empty
};

struct RankInfoModules {
    std::optional<GetRankList> getRankList;
};

struct Root {
    int errNo = 0;
    std::string msg;
    int t = 0;
    std::optional<RankInfoModules> modules;
};

struct RatingData {
    int rank = 0;
};

struct RatingInfo {
    int errNo = 0;
    std::string msg;
    std::optional<RatingData> data;
};

struct RatingInfoModules {
    std::optional<RatingInfo> uploadUserInfo;
};

struct RatingRoot {
    int errNo = 0;
    std::string msg;
    int t = 0;
    std::optional<RatingInfoModules> modules;
};

namespace LeaderBoardJson {

using Ordered = nlohmann::ordered_json;

Ordered Write(const RankModules& r);
Ordered Write(const RankListParams& r);
Ordered Write(const UploadUserInfo& r);
Ordered Write(const Modules& r);
Ordered Write(const PostPersonParams& r);
Ordered Write(const PersonInfo& r);
Ordered Write(const GetRankList& r);
Ordered Write(const RankInfoModules& r);
Ordered Write(const Root& r);
Ordered Write(const RatingData& r);
Ordered Write(const RatingInfo& r);
Ordered Write(const RatingInfoModules& r);
Ordered Write(const RatingRoot& r);

// Compact text; invalid UTF-8 in a text field is replaced, never thrown over.
std::string Dump(const Ordered& json);
template <typename Record>
std::string ToText(const Record& record) {
    return Dump(Write(record));
}

// The text ToText gives for a PostPersonParams with these values, written straight into
// out's storage, so that the game-over upload allocates nothing once out has the room.
// False when a value is not valid UTF-8 (ToText replaces such bytes; use it then).
bool WriteUploadText(std::string& out, std::string_view facebookId, std::string_view accessToken,
                     std::string_view grade, std::string_view level, std::string_view country);

// Fill out from an object; a value that is not an object leaves out at its defaults.
void Read(const nlohmann::json& j, RankModules& out);
void Read(const nlohmann::json& j, RankListParams& out);
void Read(const nlohmann::json& j, UploadUserInfo& out);
void Read(const nlohmann::json& j, Modules& out);
void Read(const nlohmann::json& j, PostPersonParams& out);
void Read(const nlohmann::json& j, PersonInfo& out);
void Read(const nlohmann::json& j, GetRankList& out);
void Read(const nlohmann::json& j, RankInfoModules& out);
void Read(const nlohmann::json& j, Root& out);
void Read(const nlohmann::json& j, RatingData& out);
void Read(const nlohmann::json& j, RatingInfo& out);
void Read(const nlohmann::json& j, RatingInfoModules& out);
void Read(const nlohmann::json& j, RatingRoot& out);

// Parses text (never throws); false when it is not JSON or its top is not an object.
bool ParseObject(std::string_view text, nlohmann::json& out);
template <typename Record>
bool Parse(std::string_view text, Record& out) {
    nlohmann::json j;
    if (!ParseObject(text, j)) return false;
    out = Record{};
    Read(j, out);
    return true;
}

}  // namespace LeaderBoardJson
