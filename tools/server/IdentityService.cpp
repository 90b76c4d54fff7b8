#include "IdentityService.h"

#include <httplib.h>

#include "AvatarPainter.h"
#include "online/LeaderBoardRecords.h"
#include "platform/Log.h"

namespace {

using Ordered = LeaderBoardJson::Ordered;
using Answer = IdentityService::Answer;

constexpr const char* NOT_LOGGED_IN = "Not logged in.";
constexpr const char* WRONG_CODE = "Unknown name or wrong code.";

Answer Error(int status, const std::string& message) {
    Ordered j = Ordered::object();
    j["error"] = message;
    return {status, LeaderBoardJson::Dump(j)};
}

Answer StorageError() {
    Log::Error("pelmora-server: identity database failure");
    return Error(500, "Something went wrong on the server. Try again later.");
}

Ordered Profile(const IdentityStore::Account& account, const std::string& publicUrl) {
    Ordered j = Ordered::object();
    j["userId"] = account.userId;
    j["name"] = account.name;
    j["picture"] = IdentityService::AvatarUrl(publicUrl, account.userId);
    return j;
}

std::string TrimSpaces(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool IsLowerHex(const std::string& text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// A token field that could name a live token; anything else is simply not logged in.
bool Plausible(const std::string* token) {
    return token && !token->empty() && token->size() <= IdentityService::MAX_FIELD_LENGTH;
}

}  // namespace

IdentityService::IdentityService(IdentityStore& store, std::string publicUrl)
    : _store(store), _publicUrl(std::move(publicUrl)) {}

bool IdentityService::ValidPublicUrl(const std::string& url) {
    std::size_t rest;
    if (url.rfind("http://", 0) == 0) rest = 7;
    else if (url.rfind("https://", 0) == 0) rest = 8;
    else return false;
    if (url.size() <= rest || url[rest] == '/' || url.size() > 512) return false;
    for (char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || c == '?' || c == '#' || c == '"' || c == '\\') return false;
    }
    return true;
}

std::string IdentityService::AvatarUrl(const std::string& publicUrl, const std::string& userId) {
    return publicUrl + "/identity/avatar/" + userId + ".png";
}

Answer IdentityService::Register(const std::string* name) {
    std::string trimmed;
    const std::string problem = IdentityStore::CheckName(name ? *name : std::string(), trimmed);
    if (!problem.empty()) return Error(400, problem);
    IdentityStore::Account account;
    std::string token, code;
    switch (_store.Create(trimmed, false, account, &token, &code)) {
        case IdentityStore::Result::Ok: break;
        case IdentityStore::Result::Taken: return Error(409, "That name is taken.");
        default: return StorageError();
    }
    Ordered j = Profile(account, _publicUrl);
    j["accessToken"] = token;
    j["code"] = code;
    return {200, LeaderBoardJson::Dump(j)};
}

Answer IdentityService::LogIn(const std::string* name, const std::string* code) {
    if (!name || !code || name->size() > MAX_FIELD_LENGTH || code->size() > MAX_FIELD_LENGTH) {
        return Error(401, WRONG_CODE);
    }
    const std::string trimmed = TrimSpaces(*name);
    const std::string key = IdentityStore::NameKey(trimmed);
    const long long nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch()).count();
    long long tryId = 0;
    switch (_store.TakeTry(key, nowMs, std::chrono::milliseconds(FAILURE_WINDOW).count(), MAX_FAILURES, tryId)) {
        case IdentityStore::Result::Ok: break;
        case IdentityStore::Result::Taken: return Error(429, "Too many tries. Wait a minute.");
        default: return StorageError();
    }
    IdentityStore::Account account;
    std::string token;
    switch (_store.LogIn(trimmed, *code, account, token)) {
        case IdentityStore::Result::Ok: break;
        case IdentityStore::Result::Missing: return Error(401, WRONG_CODE);  // the try stays counted
        default: _store.ForgiveTry(tryId); return StorageError();
    }
    _store.ForgiveTry(tryId);
    Ordered j = Profile(account, _publicUrl);
    j["accessToken"] = token;
    return {200, LeaderBoardJson::Dump(j)};
}

Answer IdentityService::Me(const std::string* token) {
    if (!Plausible(token)) return Error(401, NOT_LOGGED_IN);
    IdentityStore::Account account;
    switch (_store.FindByToken(*token, account)) {
        case IdentityStore::Result::Ok: return {200, LeaderBoardJson::Dump(Profile(account, _publicUrl))};
        case IdentityStore::Result::Missing: return Error(401, NOT_LOGGED_IN);
        default: return StorageError();
    }
}

Answer IdentityService::NewCode(const std::string* token) {
    if (!Plausible(token)) return Error(401, NOT_LOGGED_IN);
    std::string code;
    switch (_store.NewCode(*token, code)) {
        case IdentityStore::Result::Ok: break;
        case IdentityStore::Result::Missing: return Error(401, NOT_LOGGED_IN);
        default: return StorageError();
    }
    Ordered j = Ordered::object();
    j["code"] = code;
    return {200, LeaderBoardJson::Dump(j)};
}

Answer IdentityService::LogOut(const std::string* token) {
    if (Plausible(token) && !_store.Revoke(*token)) return StorageError();
    return {200, R"({"ok":true})"};
}

bool IdentityService::Avatar(const std::string& path, std::string& png) {
    constexpr std::size_t idLength = 32;
    if (path.size() != idLength + 4 || path.compare(idLength, 4, ".png") != 0) return false;
    const std::string userId = path.substr(0, idLength);
    IdentityStore::Account account;
    if (!IsLowerHex(userId) || _store.FindById(userId, account) != IdentityStore::Result::Ok) return false;
    png = AvatarPainter::Paint(userId);
    return true;
}

void IdentityService::Route(httplib::Server& server) {
    // Fields come from the form body only: secrets never ride in a URL.
    auto post = [&server](const char* path, auto handle) {
        server.Post(path, [handle](const httplib::Request& req, httplib::Response& res) {
            httplib::Params form;
            if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0) {
                httplib::detail::parse_query_text(req.body, form);
            }
            auto field = [&form](const char* name) -> const std::string* {
                const auto it = form.find(name);
                return it == form.end() ? nullptr : &it->second;
            };
            const Answer answer = handle(field);
            res.status = answer.status;
            res.set_header("Cache-Control", "no-store");
            res.set_content(answer.body, "application/json");
        });
    };
    post("/identity/register", [this](auto field) { return Register(field("name")); });
    post("/identity/login", [this](auto field) { return LogIn(field("name"), field("code")); });
    post("/identity/me", [this](auto field) { return Me(field("token")); });
    post("/identity/code", [this](auto field) { return NewCode(field("token")); });
    post("/identity/logout", [this](auto field) { return LogOut(field("token")); });
    server.Get(R"(/identity/avatar/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
        std::string png;
        if (!Avatar(req.matches[1].str(), png)) {
            res.status = 404;
            res.set_content(Error(404, "No such picture.").body, "application/json");
            return;
        }
        res.set_header("Cache-Control", "public, max-age=86400");
        res.set_content(png, "image/png");
    });
}
