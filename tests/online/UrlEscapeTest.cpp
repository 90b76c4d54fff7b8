/*
 * Checks URL escaping by example: a space becomes a plus sign, reserved punctuation, control bytes
 * and non-ASCII bytes become a percent sign with two lower-case hex digits, and other printable
 * ASCII passes through. The first test uses whole strings; the other two go through the reserved
 * set and its complement one character at a time.
 */
#include "platform/UrlEscape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct EscapeCase {
    std::string in;
    std::string out;
};

TEST(UrlEscapeTest, EscapesExactlyTheGamesSet) {
    const EscapeCase cases[] = {
        {"", ""},
        {" ", "+"},
        {"a b", "a+b"},
        {"/", "%2f"},
        {"\xc3\xa9", "%c3%a9"},  // é as UTF-8
        {"\t\n\x7f", "%09%0a%7f"},
        {std::string("a\0b", 3), "a%00b"},
        // The Base64 alphabet's three specials, as the leaderboard's data field uses them.
        {"ab+c/d==", "ab%2bc%2fd%3d%3d"},
        {"AZaz09-_.~*()", "AZaz09-_.~*()"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UrlEscape(c.in), c.out) << "input: " << c.in;
    }
}

TEST(UrlEscapeTest, EachReservedCharacterBecomesLowerCaseHex) {
    const std::string reserved = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";
    ASSERT_EQ(reserved.size(), 25u);
    static constexpr char HEX[] = "0123456789abcdef";
    for (char ch : reserved) {
        const auto c = static_cast<unsigned char>(ch);
        // The slash is 0x2f, so c >> 4 picks '2' and c & 0x0f picks 'f', giving %2f.
        const std::string expected = {'%', HEX[c >> 4], HEX[c & 0x0f]};
        EXPECT_EQ(UrlEscape(std::string(1, ch)), expected) << "character: " << ch;
    }
}

TEST(UrlEscapeTest, EveryOtherPrintableAsciiCharacterIsCopied) {
    // The space joins the list here because it is not copied either.
    const std::string reserved = "@&;:<>=?\"'/\\!#%+$,{}|^[]` ";
    for (int c = 33; c <= 126; ++c) {
        if (reserved.find(static_cast<char>(c)) != std::string::npos) continue;
        const std::string one(1, static_cast<char>(c));
        EXPECT_EQ(UrlEscape(one), one) << "character: " << one;
    }
}

}  // namespace
