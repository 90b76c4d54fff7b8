// UTF-8 decoding for drawn text: labels, world text and width measuring step through
// their bytes with this, in place, so laying out a line allocates nothing.
#pragma once

#include <cstddef>
#include <string_view>

namespace utf8 {

// What a malformed or truncated sequence decodes to; fonts draw it as '?'.
inline constexpr char32_t INVALID = 0xFFFD;

// Decodes the code point at text[at] and moves at past it. A malformed sequence (stray
// continuation byte, overlong form, surrogate, beyond U+10FFFF, or cut short by the end
// of text or a byte that does not continue it) yields one INVALID and skips only the
// bytes that began it, so the next character still decodes. Never reads at or past
// text.size(); at must be below it.
char32_t Next(std::string_view text, std::size_t& at);

// Code points in text, counting each malformed sequence as one.
std::size_t Count(std::string_view text);

}  // namespace utf8
