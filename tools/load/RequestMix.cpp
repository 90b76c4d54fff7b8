/*
 * Turns kind=weight pairs into a table of weights and maps a number below their sum to a request
 * kind. The constructor fills the table through Parse, so a fresh object can draw at once, and a
 * later successful Parse replaces it. Pick and ToText walk the table in enum order.
 */
#include "RequestMix.h"

#include <charconv>

namespace {

// Indexed by the RequestKind value, so the order must follow the enum. Parse searches just the
// first MIX_KINDS names, which refuses ad_event and register.
constexpr const char* NAMES[REQUEST_KINDS] = {"event", "upload", "anon", "topten", "ad", "config", "ad_event", "register"};

}  // namespace

const char* KindName(RequestKind kind) { return NAMES[static_cast<int>(kind)]; }

RequestMix::RequestMix() {
    std::string ignored;
    Parse("event=50,upload=12,anon=5,topten=13,ad=10,config=10", ignored);
}

bool RequestMix::Parse(std::string_view text, std::string& error) {
    std::array<int, MIX_KINDS> weights{};
    std::array<bool, MIX_KINDS> seen{};
    std::size_t start = 0;
    // The <= lets an empty text or a trailing comma yield an empty pair, refused for lacking '='.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view pair = text.substr(start, end - start);
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos) {
            error = "mix: expected kind=weight, got \"" + std::string(pair) + "\"";
            return false;
        }
        const std::string_view name = pair.substr(0, eq);
        const std::string_view value = pair.substr(eq + 1);
        int index = -1;
        for (int i = 0; i < MIX_KINDS; ++i) {
            if (name == NAMES[i]) index = i;
        }
        if (index < 0) {
            error = "mix: unknown kind \"" + std::string(name) + "\" (event, upload, anon, topten, ad, config)";
            return false;
        }
        if (seen[index]) {
            error = "mix: " + std::string(name) + " given twice";
            return false;
        }
        int w = -1;
        const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), w);
        // For "12x" from_chars succeeds with 12 but stops at the x, so ptr must also have reached
        // the end.
        if (ec != std::errc() || ptr != value.data() + value.size() || value.empty() || w < 0 || w > 1000000) {
            error = "mix: the weight of " + std::string(name) + " is not a whole number from 0 to 1000000";
            return false;
        }
        seen[index] = true;
        weights[index] = w;
        start = end + 1;
    }
    std::uint64_t total = 0;
    for (int w : weights) total += static_cast<std::uint64_t>(w);
    if (total == 0) {
        error = "mix: every weight is 0";
        return false;
    }
    // The members change only here, after the last check, so a failed Parse keeps the previous
    // mix.
    _weights = weights;
    _total = total;
    return true;
}

// Adds up the weights until the sum passes the draw. With the defaults the sums run 50, 62, 67,
// 80, 90, 100, so a draw of 64 gives Anon. A weight of 0 leaves the sum unchanged and is never
// chosen.
RequestKind RequestMix::Pick(std::uint64_t draw) const {
    std::uint64_t acc = 0;
    for (int i = 0; i < MIX_KINDS; ++i) {
        acc += static_cast<std::uint64_t>(_weights[i]);
        if (draw < acc) return static_cast<RequestKind>(i);
    }
    // A draw at or above the total falls to the last kind that has a weight.
    for (int i = MIX_KINDS - 1; i >= 0; --i) {
        if (_weights[i] > 0) return static_cast<RequestKind>(i);
    }
    return RequestKind::Event;
}

std::string RequestMix::ToText() const {
    std::string out;
    for (int i = 0; i < MIX_KINDS; ++i) {
        if (_weights[i] == 0) continue;
        if (!out.empty()) out += ',';
        out += NAMES[i];
        out += '=';
        out += std::to_string(_weights[i]);
    }
    return out;
}
