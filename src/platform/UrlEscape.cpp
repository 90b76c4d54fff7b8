/*
 * Escapes text byte by byte for URLs and forms, so "a b+c" becomes "a+b%2bc" and a real plus stays
 * distinct from a space.
 */
#include "platform/UrlEscape.h"

#include <cstring>

namespace {

constexpr const char* RESERVED = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";

bool NeedsPercent(unsigned char c) {
    return c < 32 || c > 126 || std::strchr(RESERVED, c) != nullptr;
}

}  // namespace

std::string UrlEscape(std::string_view value) {
    std::string out;
    // Three output bytes per input byte is the worst case, so the append never has to grow the
    // string.
    out.reserve(value.size() * 3);
    AppendUrlEscaped(out, value);
    return out;
}

void AppendUrlEscaped(std::string& out, std::string_view value) {
    static constexpr char HEX[] = "0123456789abcdef";
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ') {
            out += '+';
        } else if (!NeedsPercent(c)) {
            out += ch;
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 0x0f];
        }
    }
}
