// A small identity service on 127.0.0.1 for the login SDK's tests: register, login with
// a code, me, code and logout as the game expects them, with accounts in memory. It
// keeps every request it got (path and form fields) so tests can check what was sent.
#pragma once

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/LoopbackServer.h"

// Answers five POST paths from an in-memory map, so a test can drive a client over real HTTP and
// then look at what arrived. Each handler takes _mutex, records the request, finds the account by
// name through Key or by token through ByToken, and replies in JSON. Tests read and change the
// same state through public methods that take the same lock. The private helpers take no lock: the
// caller must hold it when they touch shared state. Since std::mutex can't be locked twice by one
// thread, code under it must not call a public method that locks.
class IdentityTestPeer {
public:
    struct Request {
        std::string path;
        std::map<std::string, std::string> fields;
    };
    struct Account {
        std::string userId, name, code;
        std::set<std::string> tokens;
    };

    IdentityTestPeer() {
        auto& http = _server.http();
        http.Post("/identity/register", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(_mutex);
            Record(req);
            const std::string name = req.get_param_value("name");
            // size() counts bytes: 20 characters of four UTF-8 bytes each make 80 and still pass,
            // while 81 bytes are refused.
            if (name.size() < 2 || name.size() > 80) return Error(res, 400, "Names are 2 to 20 characters.");
            if (_accounts.count(Key(name))) return Error(res, 409, "That name is taken.");
            Account& a = _accounts[Key(name)];
            a.userId = Hex(32);
            a.name = name;
            a.code = Code();
            const std::string token = Hex(64);
            a.tokens.insert(token);
            nlohmann::json j = Answer(a, token);
            j["code"] = a.code;
            res.set_content(j.dump(), "application/json");
        });
        http.Post("/identity/login", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(_mutex);
            Record(req);
            auto it = _accounts.find(Key(req.get_param_value("name")));
            // Both sides go through Normal, so "abcd 2345" logs in to an account whose code is
            // "ABCD-2345". An unknown name and a wrong code get the same answer.
            if (it == _accounts.end() || Normal(req.get_param_value("code")) != Normal(it->second.code)) {
                return Error(res, 401, "Unknown name or wrong code.");
            }
            const std::string token = Hex(64);
            // Tokens add up: a second login leaves the first one's token valid.
            it->second.tokens.insert(token);
            res.set_content(Answer(it->second, token).dump(), "application/json");
        });
        http.Post("/identity/me", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(_mutex);
            Record(req);
            Account* a = ByToken(req.get_param_value("token"));
            if (!a) return Error(res, 401, "Not logged in.");
            nlohmann::json j = Answer(*a, "");
            // Answer puts in an accessToken field whatever it is given, so the empty one is taken
            // out here and the reply carries no token.
            j.erase("accessToken");
            res.set_content(j.dump(), "application/json");
        });
        http.Post("/identity/code", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(_mutex);
            Record(req);
            Account* a = ByToken(req.get_param_value("token"));
            if (!a) return Error(res, 401, "Not logged in.");
            // Only the code changes. Tokens already issued stay valid, and a later login needs the
            // new code.
            a->code = Code();
            res.set_content(nlohmann::json{{"code", a->code}}.dump(), "application/json");
        });
        http.Post("/identity/logout", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(_mutex);
            Record(req);
            // Drops this one token and leaves the account's others. An unknown token changes
            // nothing and still gets ok.
            if (Account* a = ByToken(req.get_param_value("token"))) a->tokens.erase(req.get_param_value("token"));
            res.set_content("{\"ok\":true}", "application/json");
        });
    }

    bool Start() { return _server.Start(); }
    std::string host() const { return "127.0.0.1:" + std::to_string(_server.port()); }

    // An account made outside the game (another device); returns its first token.
    std::string Seed(const std::string& name, const std::string& code) {
        std::lock_guard lock(_mutex);
        // Seeding a name that exists replaces its id, name and code but keeps its earlier tokens.
        Account& a = _accounts[Key(name)];
        a.userId = Hex(32);
        a.name = name;
        a.code = code;
        const std::string token = Hex(64);
        a.tokens.insert(token);
        return token;
    }
    void RevokeAll() {
        std::lock_guard lock(_mutex);
        // Accounts and codes stay, so a login with the same code works again afterwards.
        for (auto& [key, a] : _accounts) a.tokens.clear();
    }
    bool Live(const std::string& token) {
        std::lock_guard lock(_mutex);
        return ByToken(token) != nullptr;
    }
    Account Get(const std::string& name) {
        std::lock_guard lock(_mutex);
        // Returns a copy, which later requests don't change. operator[] adds an empty account for
        // an unknown name, so ask for names already registered or seeded.
        return _accounts[Key(name)];
    }
    std::vector<Request> requests() {
        std::lock_guard lock(_mutex);
        return _requests;
    }
    std::vector<std::string> paths() {
        std::vector<std::string> out;
        // requests() takes the lock and hands back a copy, so this method must not lock as well.
        for (const Request& r : requests()) out.push_back(r.path);
        return out;
    }
    // Every token and code handed out, for checking that none leaks.
    std::vector<std::string> secrets() {
        std::lock_guard lock(_mutex);
        return _secrets;
    }

private:
    static std::string Key(std::string name) {
        // "Ana" and "ANA" share one account. The cast matters because tolower is undefined for
        // negative char values, which bytes above 127 can be.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name;
    }
    static std::string Normal(const std::string& code) {
        std::string out;
        for (const char c : code) {
            if (c != ' ' && c != '-') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return out;
    }
    static void Error(httplib::Response& res, int status, const char* message) {
        res.status = status;
        res.set_content(nlohmann::json{{"error", message}}.dump(), "application/json");
    }
    void Record(const httplib::Request& req) {
        Request r;
        r.path = req.path;
        // A field sent twice keeps its last value, since the map holds one value per name.
        for (const auto& [k, v] : req.params) r.fields[k] = v;
        _requests.push_back(std::move(r));
    }
    nlohmann::json Answer(const Account& a, const std::string& token) {
        return {{"userId", a.userId},
                {"name", a.name},
                {"picture", "http://" + host() + "/identity/avatar/" + a.userId + ".png"},
                {"accessToken", token}};
    }
    Account* ByToken(const std::string& token) {
        for (auto& [key, a] : _accounts) {
            // The pointer leads into _accounts, so use it only while the lock is held. An empty
            // token finds nobody, as only 64-digit tokens are ever inserted.
            if (a.tokens.count(token)) return &a;
        }
        return nullptr;
    }
    std::string Hex(int n) {
        static constexpr char DIGITS[] = "0123456789abcdef";
        std::string s;
        for (int i = 0; i < n; ++i) s += DIGITS[_random() % 16];
        // The length tells tokens from user ids: 64 digits are kept as a secret, the 32 of an id
        // are not.
        if (n == 64) _secrets.push_back(s);
        return s;
    }
    std::string Code() {
        static constexpr char ALPHABET[] = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
        std::string s;
        for (int i = 0; i < 8; ++i) {
            if (i == 4) s += '-';
            // The alphabet has 31 characters, 23 letters and 8 digits, without I, L, O, 0 and 1.
            // Change the 31 along with it. The result has the shape "ABCD-2345".
            s += ALPHABET[_random() % 31];
        }
        _secrets.push_back(s);
        return s;
    }

    LoopbackServer _server;
    std::mutex _mutex;
    std::map<std::string, Account> _accounts;
    std::vector<Request> _requests;
    std::vector<std::string> _secrets;
    // The fixed seed makes the same order of calls yield the same ids, tokens and codes in each
    // run.
    std::mt19937 _random{1234};
};
