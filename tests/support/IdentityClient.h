// A raw client of a pelmora-server's identity routes and leaderboard, for the server tests:
// form posts, accounts made through /identity/register, and leaderboard requests built
// and enciphered with the current build settings as the game builds them.
#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "online/BuildSettings.h"
#include "online/EncryptUtil.h"
#include "online/LeaderBoardRecords.h"

class IdentityClient {
public:
    struct Account {
        std::string userId, name, picture, accessToken, code;
    };
    struct Reply {
        int status = 0;  // 0: no answer at all
        nlohmann::json body;
        std::string raw;
    };

    explicit IdentityClient(int port) : _port(port) {}

    Reply Post(const std::string& path, const httplib::Params& form) const {
        httplib::Client client("127.0.0.1", _port);
        client.set_read_timeout(5, 0);
        return Read(client.Post(path, form));
    }
    Reply Get(const std::string& path) const {
        httplib::Client client("127.0.0.1", _port);
        client.set_read_timeout(5, 0);
        return Read(client.Get(path));
    }

    // Registers name; an empty userId when the server refused.
    Account Register(const std::string& name) const {
        const Reply r = Post("/identity/register", {{"name", name}});
        if (r.status != 200) return {};
        return {Text(r.body, "userId"), Text(r.body, "name"), Text(r.body, "picture"), Text(r.body, "accessToken"),
                Text(r.body, "code")};
    }

    // A leaderboard form post of json, with a valid token.
    Reply Leaderboard(const std::string& json) const {
        const BuildSettings& s = BuildSettings::Current();
        const std::string data = EncryptUtil::Base64Encode(EncryptUtil::EncodeByDES(json));
        const std::string token = EncryptUtil::MD5(s.tokenPrefix + EncryptUtil::MD5(data) + s.tokenSuffix);
        httplib::Client client("127.0.0.1", _port);
        client.set_read_timeout(5, 0);
        return Read(client.Post("/intf/index?token=" + token, httplib::Params{{"data", data}}));
    }
    Reply Upload(const std::string& facebookId, const std::string& accessToken, int grade, const std::string& level = "1",
                 const std::string& country = "Germany") const {
        PostPersonParams p;
        p.modules.uploadUserInfo = {facebookId, accessToken, std::to_string(grade), level, country};
        return Leaderboard(LeaderBoardJson::ToText(p));
    }
    // The rank list's persons; empty when the answer is not one.
    std::vector<PersonInfo> TopTen() const {
        Root root;
        const Reply r = Leaderboard(R"({"modules":{"getRankList":[]}})");
        if (r.status != 200 || !LeaderBoardJson::Parse(r.raw, root) || !root.modules || !root.modules->getRankList) return {};
        return root.modules->getRankList->data;
    }

    static std::string Text(const nlohmann::json& j, const char* key) {
        const auto it = j.find(key);
        return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
    }

private:
    static Reply Read(const httplib::Result& res) {
        Reply r;
        if (!res) return r;
        r.status = res->status;
        r.raw = res->body;
        r.body = nlohmann::json::parse(res->body, nullptr, false);
        return r;
    }

    int _port;
};
