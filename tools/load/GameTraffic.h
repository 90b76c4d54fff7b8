// The requests a simulated player sends, built as the game builds them: statistics GETs
// with the game's query keys and escaping, leaderboard form posts enciphered and signed
// with the build settings in force (EncryptUtil, LeaderBoardJson), the ad network's fill
// and event requests, the identity service's registration and the remote configuration.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class GameTraffic {
public:
    // A statistics event path: "/pelmora?mid=...&user_country=DE[&exN=...]&marker=M".
    static std::string EventPath(std::string_view mid, std::string_view type, std::string_view action,
                                 const std::vector<std::string>& ext, std::string_view marker);

    // A leaderboard request: the path with its token and the form body "data=...".
    struct FormPost {
        std::string path;
        std::string body;
    };
    static FormPost Leaderboard(std::string_view json);
    static FormPost Upload(std::string_view facebookId, std::string_view accessToken, long long grade, int level,
                           std::string_view country);
    static FormPost TopTen();

    // The ad fill request for format (interstitial, rewarded, banner) with the build's ids.
    static std::string AdFillPath(std::string_view format);
    static std::string AdEventBody(std::string_view fillId, std::string_view event);
    static std::string RegisterBody(std::string_view name);

    // One of the game's statistics events, picked by a draw in [0, 100): type, action and
    // extras (level numbers, ad adapters, toggle states) as the game sends them.
    struct Event {
        const char* type;
        const char* action;
        std::vector<std::string> ext;
    };
    static Event PickEvent(unsigned draw, int level);
};
