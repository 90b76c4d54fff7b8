#include "platform/text/Utf8.h"

namespace utf8 {

char32_t Next(std::string_view text, std::size_t& at) {
    const unsigned char lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) return lead;
    int more = 0;
    char32_t cp = 0;
    // The second byte's range carries the rules against overlong forms, surrogates and
    // values past U+10FFFF; C0, C1 and F5..FF never lead.
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1, cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2, cp = lead & 0x0Fu;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3, cp = lead & 0x07u;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return INVALID;
    }
    for (int k = 0; k < more; ++k) {
        // A byte that does not continue the sequence is left for the next call: the
        // broken prefix is one '?', and what follows it still decodes.
        if (at >= text.size()) return INVALID;
        const unsigned char b = static_cast<unsigned char>(text[at]);
        if (b < lo || b > hi) return INVALID;
        cp = (cp << 6) | (b & 0x3Fu);
        ++at;
        lo = 0x80, hi = 0xBF;
    }
    return cp;
}

std::size_t Count(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++n) Next(text, i);
    return n;
}

}  // namespace utf8
