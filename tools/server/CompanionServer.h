// The local leaderboard and statistics server: answers the game's leaderboard form posts
// (token check, Base64, DES, JSON, and the uploader's access token against IdentityStore)
// and stores its statistics GETs. main() builds one and
// serves it with cpp-httplib; the handlers take plain strings so every path of a request
// is one function call. Handlers may run on several threads at once; the store locks.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "IdentityStore.h"
#include "LeaderboardStore.h"
#include "online/BuildSettings.h"

namespace httplib {
class Server;
}

class CompanionServer {
public:
    // Texts of a leaderboard request's fields (bytes) beyond which it is refused; the game's
    // ids, levels and country names are far shorter.
    static constexpr std::size_t MAX_FIELD_LENGTH = 256;
    // Any body above this is refused with 413. cpp-httplib itself caps form bodies at
    // 8 KiB (413 as well), which is ample for the game's requests.
    static constexpr std::size_t MAX_BODY_LENGTH = 1 << 20;

    struct Answer {
        int status = 200;
        std::string body;  // JSON for the leaderboard, plain text for statistics
    };

    // The stores are not owned and must outlive the server. publicUrl prefixes the avatar
    // addresses of the rank list (IdentityService::AvatarUrl).
    CompanionServer(const BuildSettings& settings, LeaderboardStore& store, IdentityStore& identity,
                    std::string publicUrl);

    // POST /intf/index: token from the query, data from the form. 403 for a missing or
    // wrong token, 400 for a payload that does not decode, decipher or parse, or is not a
    // known request, 403 (errno 7) for an upload with an id but without that account's
    // live access token; 500 when the database fails.
    Answer HandleLeaderboard(const std::string& token, const std::string* data);
    // GET /pelmora: rawQuery is everything after "?", still escaped.
    Answer HandleStatistics(const std::string& rawQuery);

    // Routes both paths on server, with the body limit; other paths get 404. Every refusal
    // made by httplib itself (404, 413, 400) also answers JSON errno/msg. One request per
    // connection, so stopping never waits for an idle keep-alive.
    void Route(httplib::Server& server);

private:
    Answer RankList();
    Answer Upload(const std::string& json);

    BuildSettings _settings;
    LeaderboardStore& _store;
    IdentityStore& _identity;
    std::string _publicUrl;
};
