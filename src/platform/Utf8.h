// Well-formed UTF-8, checked byte by byte: the log cleans what it prints with it, and the
// leaderboard's hand-written JSON falls back to the library for text that fails it.
#pragma once

#include <cstddef>
#include <string_view>

class Utf8 {
public:
    // Length of the well-formed sequence at s[i] (1 to 4), or 0 when it is not one: no
    // overlong forms, no surrogates, nothing past U+10FFFF, nothing cut off by the end.
    static std::size_t SequenceLength(std::string_view s, std::size_t i);
};
