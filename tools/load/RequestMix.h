// The share of each request kind the simulated players send, parsed from --mix
// ("event=50,upload=12,..."). LoadRun draws every scheduled request's kind from it;
// ad events and registrations follow from other answers and are not part of the mix.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

enum class RequestKind {
    Event,     // a statistics event carrying a unique marker
    Upload,    // a leaderboard upload with an identity, grades rising per player
    Anon,      // a leaderboard upload without identity (not stored by the server)
    TopTen,    // the rank list
    Ad,        // an ad fill; a filled answer is followed by its ad events
    Config,    // the remote configuration
    AdEvent,   // follows a fill
    Register,  // the identities made before the clock starts
};
constexpr int MIX_KINDS = 6;  // the first six kinds are drawn from the mix
constexpr int REQUEST_KINDS = 8;

const char* KindName(RequestKind kind);

class RequestMix {
public:
    // The default: event=50,upload=12,anon=5,topten=13,ad=10,config=10.
    RequestMix();

    // kind=weight pairs separated by commas; kinds left out weigh 0. False with a message
    // on an unknown or repeated kind, a weight that is not a whole number 0-1000000,
    // or all weights 0.
    bool Parse(std::string_view text, std::string& error);

    // The kind for a uniform draw in [0, total()).
    RequestKind Pick(std::uint64_t draw) const;
    std::uint64_t total() const { return _total; }
    int weight(RequestKind kind) const { return _weights[static_cast<int>(kind)]; }
    // "event=50,upload=12,..." in kind order, weights of 0 left out.
    std::string ToText() const;

private:
    std::array<int, MIX_KINDS> _weights{};
    std::uint64_t _total = 0;
};
