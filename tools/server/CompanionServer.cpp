/*
 * Serves the game's leaderboard, usage statistics and privacy page. A leaderboard request passes a
 * token check, Base64, decipherment and JSON parsing in that order, then goes to RankList or
 * Upload; both combine the score store with the accounts of the identity store. Statistics queries
 * are split into fields and stored together with their raw text. Route connects the paths and also
 * installs the body limit, error answers and exception answers for the whole HTTP server,
 * including routes added by other classes.
 */
#include "CompanionServer.h"

#include "IdentityService.h"

#include <httplib.h>

#include <ctime>

#include "online/EncryptUtil.h"
#include "online/LeaderBoardRecords.h"
#include "platform/Log.h"

namespace {

// The "errno" values of the server's own refusals.
enum ErrorCode { ERR_TOKEN = 1, ERR_PAYLOAD = 2, ERR_JSON = 3, ERR_REQUEST = 4, ERR_STORAGE = 5, ERR_HTTP = 6, ERR_ACCESS = 7 };

// Carries the failure twice: as the HTTP status and as the errno value inside the JSON body.
CompanionServer::Answer Error(int status, int code, const char* msg) {
    LeaderBoardJson::Ordered j = LeaderBoardJson::Ordered::object();
    j["errno"] = code;
    j["msg"] = msg;
    return {status, LeaderBoardJson::Dump(j)};
}

int Now() { return static_cast<int>(std::time(nullptr)); }

// What the game's INFO button opens: what this server keeps about a player.
constexpr const char* PRIVACY_PAGE = R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Pelmora: privacy</title>
<style>body{font-family:sans-serif;max-width:40em;margin:2em auto;padding:0 1em;line-height:1.5;color:#161d38}</style>
</head><body>
<h1>Pelmora and your data</h1>
<p>This server keeps what the game sends it, and nothing else:</p>
<ul>
<li><b>Usage statistics</b>: what you do in the game (starts, runs, menu taps, ads seen) with an
identifier made from your device, the game's version, the device's brand, model and system
version, and your system language. Every statistics request is stored as it came.</li>
<li><b>Leaderboard</b>: your best score, the level and the country sent with it, if you are
logged in. Without a login a score is ranked and not kept.</li>
<li><b>Login</b>: the display name you picked, and your access tokens and device code, kept
only as hashes. Logging out on a device ends that device's token.</li>
<li><b>House ads</b>: which ads were filled and whether they were shown, clicked, watched
to the end or skipped.</li>
</ul>
<p>The game keeps its own settings, your login and the pictures of the leaderboard on your
device, in its data folder.</p>
</body></html>
)";

// Looks at every byte even after a difference, so the time taken does not show how much of a token
// matched. Only a differing length returns early.
bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// A score as the game writes it: plain decimal digits that fit an int.
bool ParseGrade(const std::string& text, int& out) {
    // Ten digits are enough for 2147483647 and far too few to overflow the long long below.
    // Leading zeros count towards the ten.
    if (text.empty() || text.size() > 10) return false;
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    // Catches ten-digit values beyond an int, such as 2147483648. out is left untouched on every
    // refusal.
    if (v > 0x7fffffff) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

CompanionServer::CompanionServer(const BuildSettings& settings, LeaderboardStore& store, IdentityStore& identity,
                                 std::string publicUrl)
    : _settings(settings), _store(store), _identity(identity), _publicUrl(std::move(publicUrl)) {}

// data is null when the request had no such field. That case is hashed as empty text, so a wrong
// token is reported before missing data.
CompanionServer::Answer CompanionServer::HandleLeaderboard(const std::string& token, const std::string* data) {
    // The token is checked before anything else is looked at, as the game's server does.
    const std::string payload = data ? *data : std::string();
    // The inner hash covers the Base64 text exactly as received, before any decoding, so the
    // sender must hash the same encoded form.
    const std::string expected =
        EncryptUtil::MD5(_settings.tokenPrefix + EncryptUtil::MD5(payload) + _settings.tokenSuffix);
    if (!SameText(token, expected)) return Error(403, ERR_TOKEN, "bad token");
    if (!data || data->empty()) return Error(400, ERR_PAYLOAD, "missing data");

    EncryptUtil::Bytes cipher;
    if (!EncryptUtil::Base64Decode(*data, cipher)) return Error(400, ERR_PAYLOAD, "data is not Base64");
    std::string json;
    if (!EncryptUtil::DecodeDES_UTF8(cipher, _settings.desKey, json)) return Error(400, ERR_PAYLOAD, "data does not decipher");

    nlohmann::json request;
    if (!LeaderBoardJson::ParseObject(json, request)) return Error(400, ERR_JSON, "data is not a JSON object");
    const auto modules = request.find("modules");
    if (modules == request.end() || !modules->is_object()) return Error(400, ERR_REQUEST, "no modules");
    const bool wantsList = modules->contains("getRankList");
    const bool uploads = modules->contains("uploadUserInfo");
    // The two flags are equal when both modules or neither are present; exactly one is required.
    if (wantsList == uploads) return Error(400, ERR_REQUEST, "modules must hold getRankList or uploadUserInfo");
    if (wantsList) {
        if (!(*modules)["getRankList"].is_array()) return Error(400, ERR_REQUEST, "getRankList must be an array");
        return RankList();
    }
    // Upload gets the deciphered text and parses it again for itself. It relies on the checks made
    // here that the text is an object and holds modules.uploadUserInfo.
    return Upload(json);
}

// Takes the ten rows from the score store, then overlays name and picture from the matching
// account. No token for a particular player is needed to read the list.
CompanionServer::Answer CompanionServer::RankList() {
    Root root;
    root.msg = "ok";
    root.t = Now();
    GetRankList list;
    list.msg = "ok";
    if (!_store.TopTen(list.data)) return Error(500, ERR_STORAGE, "database failure");
    // Accounts speak for themselves; rows from before the identity service keep their columns.
    for (PersonInfo& person : list.data) {
        IdentityStore::Account account;
        const IdentityStore::Result found = _identity.FindById(person.facebookId, account);
        // One failed lookup refuses the whole list, so a database error can't pass for a player
        // without an account. A lookup that merely finds nothing leaves the row as stored.
        if (found == IdentityStore::Result::Failure) return Error(500, ERR_STORAGE, "database failure");
        if (found != IdentityStore::Result::Ok) continue;
        person.name = account.name;
        person.head = IdentityService::AvatarUrl(_publicUrl, account.userId);
    }
    root.modules.emplace().getRankList = std::move(list);
    return {200, LeaderBoardJson::ToText(root)};
}

CompanionServer::Answer CompanionServer::Upload(const std::string& json) {
    nlohmann::json request;
    // The result can be ignored because HandleLeaderboard has already parsed this same text
    // successfully.
    LeaderBoardJson::ParseObject(json, request);
    const nlohmann::json& info = request["modules"]["uploadUserInfo"];
    if (!info.is_object()) return Error(400, ERR_REQUEST, "uploadUserInfo must be an object");
    // Types are checked before the typed Read below. An absent field passes here; a number or null
    // where text belongs is refused with a clear message.
    for (const char* key : {"facebookId", "accessToken", "grade", "level", "country"}) {
        const auto it = info.find(key);
        if (it != info.end() && !it->is_string()) return Error(400, ERR_REQUEST, "uploadUserInfo fields must be texts");
    }
    PostPersonParams params;
    LeaderBoardJson::Read(request, params);
    const UploadUserInfo& user = params.modules.uploadUserInfo;
    int grade = 0;
    // The grade arrives as text and is checked before any account lookup, so a sign, a space or a
    // decimal point ends the request early.
    if (!ParseGrade(user.grade, grade)) return Error(400, ERR_REQUEST, "grade must be a whole number");
    if (user.facebookId.size() > MAX_FIELD_LENGTH || user.level.size() > MAX_FIELD_LENGTH ||
        user.country.size() > MAX_FIELD_LENGTH) {
        return Error(400, ERR_REQUEST, "a field is too long");
    }
    // An id is only believed with a live token of that very account; the token is never stored.
    if (!user.facebookId.empty()) {
        IdentityStore::Account account;
        // An overlong token is treated as not found without asking the database, so it ends in the
        // same 403 as an unknown one.
        const IdentityStore::Result found = user.accessToken.size() > MAX_FIELD_LENGTH
                                                ? IdentityStore::Result::Missing
                                                : _identity.FindByToken(user.accessToken, account);
        if (found == IdentityStore::Result::Failure) return Error(500, ERR_STORAGE, "database failure");
        // A valid token is not enough: it must belong to the id in the upload, or one player could
        // post a score under another's account.
        if (found != IdentityStore::Result::Ok || account.userId != user.facebookId) {
            return Error(403, ERR_ACCESS, "bad access token");
        }
    }
    // Ranks start at 1, so anything lower signals that the store failed.
    const int rank = _store.Upload(user.facebookId, grade, user.level, user.country);
    if (rank < 1) return Error(500, ERR_STORAGE, "database failure");

    RatingRoot root;
    root.msg = "ok";
    root.t = Now();
    // emplace creates each optional level of the reply, so the upload result is present and the
    // rank list stays unset.
    RatingInfo& rating = root.modules.emplace().uploadUserInfo.emplace();
    rating.msg = "ok";
    rating.data.emplace().rank = rank;
    return {200, LeaderBoardJson::ToText(root)};
}

// Keeps fields in the order they came, repeats included, which a map would not. For "a=1&&b" it
// stores a with 1 and b with an empty value, skipping the empty piece.
CompanionServer::Answer CompanionServer::HandleStatistics(const std::string& rawQuery) {
    std::vector<std::pair<std::string, std::string>> params;
    std::size_t start = 0;
    while (start <= rawQuery.size() && !rawQuery.empty()) {
        std::size_t end = rawQuery.find('&', start);
        if (end == std::string::npos) end = rawQuery.size();
        const std::string pair = rawQuery.substr(start, end - start);
        if (!pair.empty()) {
            const std::size_t eq = pair.find('=');
            // The text is split before it is decoded, so an encoded & or = stays inside its value.
            // Only the first = separates: "a=b=c" gives a the value "b=c". The true argument also
            // turns plus signs into spaces.
            params.emplace_back(httplib::detail::decode_url(pair.substr(0, eq), true),
                                eq == std::string::npos ? std::string() : httplib::detail::decode_url(pair.substr(eq + 1), true));
        }
        // At the last pair this moves start one past the size, which ends the loop; a trailing &
        // leads to one more round with an empty piece.
        start = end + 1;
    }
    // The raw query is passed along with the decoded fields, so the stored record does not depend
    // on how the splitting went.
    if (!_store.AddEvent(rawQuery, params)) return {500, "database failure"};
    return {200, "ok"};
}

// The handlers capture this, so this object must outlive the server's request handling.
void CompanionServer::Route(httplib::Server& server) {
    server.set_payload_max_length(MAX_BODY_LENGTH);
    // Each connection serves one request and then closes, so an idle client does not keep a worker
    // thread.
    server.set_keep_alive_max_count(1);
    server.Post("/intf/index", [this](const httplib::Request& req, httplib::Response& res) {
        // The form body and the query share req.params; the token comes only from the query
        // and the data only from the body.
        std::string token;
        // The query is parsed again from the raw target, since req.params can't tell which side a
        // field came from.
        const std::size_t q = req.target.find('?');
        if (q != std::string::npos) {
            httplib::Params query;
            httplib::detail::parse_query_text(req.target.substr(q + 1), query);
            const auto it = query.find("token");
            if (it != query.end()) token = it->second;
        }
        std::string data;
        bool hasData = false;
        if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0) {
            httplib::Params form;
            httplib::detail::parse_query_text(req.body, form);
            const auto it = form.find("data");
            hasData = it != form.end();
            if (hasData) data = it->second;
        }
        // A body of another content type leaves hasData false and is passed on as null, which
        // HandleLeaderboard answers only after the token check.
        const Answer answer = HandleLeaderboard(token, hasData ? &data : nullptr);
        res.status = answer.status;
        res.set_content(answer.body, "application/json");
    });
    server.Get("/privacy", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(PRIVACY_PAGE, "text/html; charset=utf-8");
    });
    server.Get("/pelmora", [this](const httplib::Request& req, httplib::Response& res) {
        const std::size_t q = req.target.find('?');
        // Uses the raw target because HandleStatistics does its own decoding and stores the
        // undecoded text. A request without a query is passed on as empty text and still stored.
        const Answer answer = HandleStatistics(q == std::string::npos ? std::string() : req.target.substr(q + 1));
        res.status = answer.status;
        res.set_content(answer.body, "text/plain");
    });
    // The identity routes answer their own error shape, {"error": text a player can read}.
    auto identityPath = [](const httplib::Request& req) { return req.path.rfind("/identity/", 0) == 0; };
    // Fills in a body for failures that httplib raises itself, such as an unknown path or a body
    // over the limit.
    server.set_error_handler(httplib::Server::HandlerWithResponse([identityPath](const httplib::Request& req,
                                                                                 httplib::Response& res) {
        // A handler that refused a request has already written its own message, which must not be
        // replaced.
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        if (identityPath(req)) {
            const char* msg = res.status == 404 ? "No such address." : res.status == 413 ? "Request too large." : "Bad request.";
            LeaderBoardJson::Ordered j = LeaderBoardJson::Ordered::object();
            j["error"] = msg;
            res.set_content(LeaderBoardJson::Dump(j), "application/json");
            return httplib::Server::HandlerResponse::Handled;
        }
        const char* msg = res.status == 404 ? "no such address" : res.status == 413 ? "request too large" : "bad request";
        const Answer answer = Error(res.status, ERR_HTTP, msg);
        res.set_content(answer.body, "application/json");
        return httplib::Server::HandlerResponse::Handled;
    }));
    // Answers in the shape the path's clients expect and leaves out the exception's text, so
    // internal details stay out of the reply.
    server.set_exception_handler([identityPath](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
        const Answer answer = identityPath(req) ? Answer{500, R"({"error":"Something went wrong on the server. Try again later."})"}
                                                : Error(500, ERR_STORAGE, "internal error");
        res.status = answer.status;
        res.set_content(answer.body, "application/json");
    });
}
