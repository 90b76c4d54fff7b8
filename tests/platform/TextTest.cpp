// Text beyond ASCII: the UTF-8 decoder, the glyph set and widths of the real font, and
// the label line breaker. Needs the DejaVu font, no display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/Font.h"
#include "platform/text/TextLayout.h"
#include "platform/text/Utf8.h"

namespace {

// Returned by the decoder for malformed input. The font has no glyph for it, so it is measured as
// a question mark.
constexpr char32_t BAD = utf8::INVALID;

// Decodes from an exact-size heap copy, so a read past the end trips the sanitizer.
std::vector<char32_t> Decode(std::string_view bytes) {
    auto copy = std::make_unique<char[]>(bytes.size());
    std::memcpy(copy.get(), bytes.data(), bytes.size());
    const std::string_view s(copy.get(), bytes.size());
    std::vector<char32_t> out;
    // The loop has no increment, because Next moves i itself. The two checks demand that each call
    // takes at least one byte, without which this would never end, and that none goes past the
    // end.
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t before = i;
        out.push_back(utf8::Next(s, i));
        EXPECT_GT(i, before);
        EXPECT_LE(i, s.size());
    }
    // Count has to agree with Next on malformed input too, or a limit in characters would not
    // match the decoded text.
    EXPECT_EQ(utf8::Count(s), out.size());
    return out;
}

TEST(Utf8Test, DecodesValidAndReplacesEachMalformedSequenceOnce) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<char32_t> expected;
    };
    // A sequence that starts well and is then cut off gives one BAD for all its bytes: E2 80
    // before a bracket is one, and the bracket is kept. If the second byte is not allowed after
    // its lead, the lead is rejected alone and each following continuation is rejected too. So ED
    // A0 80, a surrogate, gives three, and F4 90 80 80, above the highest code point, gives four.
    const Case cases[] = {
        {"ascii", "Az 9", {'A', 'z', ' ', '9'}},
        {"two bytes", "\xC3\xA9t\xC3\xA9", {0xE9, 't', 0xE9}},
        {"apostrophe", "don\xE2\x80\x99t", {'d', 'o', 'n', 0x2019, 't'}},
        {"four bytes", "\xF0\x9F\x98\x80!", {0x1F600, '!'}},
        {"truncated three at the end", "a\xE2\x80", {'a', BAD}},
        {"truncated two at the end", "\xC3", {BAD}},
        {"truncated four at the end", "\xF0\x9F\x98", {BAD}},
        {"cut by an ascii byte", "\xE2\x80(x", {BAD, '(', 'x'}},
        {"cut by a new lead", "\xE2\xC3\xA9", {BAD, 0xE9}},
        {"stray continuations", "\x80\xBF" "a", {BAD, BAD, 'a'}},
        {"overlong two", "\xC0\xAF", {BAD, BAD}},
        {"overlong three", "\xE0\x80\xAF", {BAD, BAD, BAD}},
        {"surrogate", "\xED\xA0\x80", {BAD, BAD, BAD}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", {BAD, BAD, BAD, BAD}},
        {"never a lead", "\xF5\xFF", {BAD, BAD}},
        {"highest and lowest of each length", "\x7F\xC2\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF", {0x7F, 0x80, 0xFFFF, 0x10FFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decode(c.bytes), c.expected);
    }
}

// Shares one loaded font among its tests, so the atlas is built once for the suite. The tests only
// read from it; a test that changed it would affect those that run after it.
class FontTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        font = new Font();
        std::string error;
        ASSERT_TRUE(font->Load(Font::DEFAULT_PATH, 96, error)) << error;
    }
    static void TearDownTestSuite() {
        delete font;
        font = nullptr;
    }
    // Expected widths are measured with the loaded font instead of being written as numbers, so
    // they hold whatever its metrics are.
    static int W(std::string_view s) { return font->TextWidth(s.data(), s.size()); }
    static Font* font;
};
Font* FontTest::font = nullptr;

TEST_F(FontTest, AtlasHoldsTheTypographicMarksAndTheLettersOfPlayersNames) {
    const Font::Glyph& question = font->GlyphFor('?');
    std::vector<char32_t> wanted = {0x2019, 0x2018, 0x201C, 0x201D, 0x2026, 0x2022, 0xD7, 0xB7, 0x2013, 0x2014};
    // The range also passes 0xD7, which is already in the list; checking it twice does no harm.
    for (char32_t c = 0xC0; c <= 0xFF; ++c) wanted.push_back(c);
    // Names typed at login: Latin Extended-A (Ł, ő, ş), Greek, Cyrillic.
    for (const char32_t c : {0x141, 0x151, 0x15F, 0x17E, 0x391, 0x3A9, 0x3C9, 0x401, 0x414, 0x44F}) wanted.push_back(c);
    for (const char32_t c : wanted) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        ASSERT_TRUE(font->HasGlyph(c));
        const Font::Glyph& g = font->GlyphFor(c);
        EXPECT_GT(g.w, 0) << "inked";
        EXPECT_GT(g.advance, 0);
        // A missing character would be given the question mark's glyph and so its place in the
        // atlas. Comparing places catches a fallback that the width checks would let through.
        EXPECT_FALSE(g.x == question.x && g.y == question.y) << "its own ink, not the '?'";
        ASSERT_LE(g.x + g.w, font->atlasWidth());
        ASSERT_LE(g.y + g.h, font->atlasHeight());
    }
    // Glyphs do not overlap in the atlas: the apostrophe and a capital with an accent.
    const Font::Glyph& a = font->GlyphFor(U'\u2019');
    const Font::Glyph& b = font->GlyphFor(U'\u00C9');
    // Two rectangles are apart if one ends at or before the start of the other on at least one
    // axis. Touching edges pass: a glyph at x 10 with width 20 may have a neighbour at x 30.
    EXPECT_TRUE(a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y);
    for (const char32_t missing : {char32_t{0x4E2D}, char32_t{0x1F600}, BAD, char32_t{'\n'}, char32_t{0x7F}}) {
        SCOPED_TRACE(static_cast<unsigned>(missing));
        EXPECT_FALSE(font->HasGlyph(missing));
        // Compares addresses, so the fallback has to be the very same glyph and not an equal copy.
        EXPECT_EQ(&font->GlyphFor(missing), &question);
    }
    EXPECT_GT(font->lineHeight(), font->capHeight());
}

TEST_F(FontTest, WidthsDecodeUtf8AndCountEachBadSequenceAsOneQuestionMark) {
    // The expected widths are plain sums of advances, so TextWidth must add no kerning between
    // letters.
    auto adv = [](char32_t c) { return font->GlyphFor(c).advance; };
    struct Case {
        const char* name;
        std::string text;
        int expected;
    };
    const Case cases[] = {
        {"ascii", "AB", adv('A') + adv('B')},
        {"apostrophe", "n\xE2\x80\x99t", adv('n') + adv(0x2019) + adv('t')},
        {"accented", "Jos\xC3\xA9", adv('J') + adv('o') + adv('s') + adv(0xE9)},
        {"truncated", "a\xE2\x80", adv('a') + adv('?')},
        {"unknown code point", "\xE4\xB8\xAD", adv('?')},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(W(c.text), c.expected);
    }
    // The length bounds the walk even inside a sequence.
    const char* apostrophe = "n\xE2\x80\x99";
    // Two bytes cover the n and only the lead of the apostrophe. The rest is there in memory but
    // must not be read, so the cut sequence counts as one question mark.
    EXPECT_EQ(font->TextWidth(apostrophe, 2), adv('n') + adv('?'));
}

// Lines as strings, each checked to report its own width.
std::vector<std::string> Lines(const Font& font, std::string_view s, bool wrap, float maxWidth) {
    std::vector<std::string> out;
    // There is no end condition on the position, because even empty text has one line. Only the
    // last flag ends the walk, which is how "one\n" gets its empty second line.
    for (std::size_t at = 0;;) {
        const text::Line l = text::NextLine(font, s, at, wrap, maxWidth);
        EXPECT_LE(l.end, s.size());
        const std::string line(s.substr(l.begin, l.end - l.begin));
        // The reported width must be that of the returned text alone, without the spaces dropped
        // at a wrap.
        EXPECT_EQ(l.width, font.TextWidth(line.data(), line.size())) << line;
        out.push_back(line);
        if (l.last) break;
        EXPECT_GT(l.next, at) << "a line always moves on";
        at = l.next;
        // A failed expectation does not stop the loop, so this cap turns a breaker that no longer
        // advances into a failed test instead of a hang.
        if (out.size() > 100) break;
    }
    // Counting has to follow the same rules as walking, or a height worked out from the count
    // would not fit the lines drawn.
    EXPECT_EQ(text::CountLines(font, s, wrap, maxWidth), static_cast<int>(out.size()));
    return out;
}

TEST_F(FontTest, LinesBreakAtNewlinesAndWrapAtSpacesToFit) {
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string text;
        bool wrap;
        float maxWidth;
        V expected;
    };
    const std::string apostrophe = "don\xE2\x80\x99t";
    // The limits are measured, so each case sits right at its edge: at the width of "one two" both
    // words share a line, and one pixel less moves "two" down. A word that is too long first moves
    // to a new line and is cut there, so "hi abcdefgh" gives "hi", "abcd", "efgh". A line takes at
    // least one character even if it is wider than the limit, since the walk would otherwise stand
    // still.
    const Case cases[] = {
        {"no wrap keeps one line however narrow", "one two three", false, 10.0f, {"one two three"}},
        {"no wrap still honours newlines", "one\ntwo", false, 10.0f, {"one", "two"}},
        {"a trailing newline opens an empty line", "one\n", false, 0.0f, {"one", ""}},
        {"empty text is one empty line", "", true, 100.0f, {""}},
        {"exact fit stays on the line", "one two three", true, float(W("one two")), {"one two", "three"}},
        {"one pixel short moves the word down", "one two three", true, float(W("one two") - 1), {"one", "two", "three"}},
        {"wide enough for all", "one two three", true, float(W("one two three")), {"one two three"}},
        {"the spaces at a wrap are dropped", "one   two", true, float(std::max(W("one"), W("two"))), {"one", "two"}},
        {"newline inside wrapped text", "one\ntwo three", true, float(W("two three")), {"one", "two three"}},
        {"leading spaces after a newline stay", "a\n  b", true, 1000.0f, {"a", "  b"}},
        {"a word longer than the line is cut", "abcdefgh", true, float(W("abc")), {"abc", "def", "gh"}},
        {"a long word after a short one", "hi abcdefgh", true, float(W("abcd")), {"hi", "abcd", "efgh"}},
        {"narrower than one glyph still moves on", "ab", true, 1.0f, {"a", "b"}},
        {"multi-byte characters are never split", apostrophe + " stop", true, float(W(apostrophe)), {apostrophe, "stop"}},
        {"no limit when the width is not positive", "one two", true, 0.0f, {"one two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Lines(*font, c.text, c.wrap, c.maxWidth), c.expected);
    }
}

}  // namespace
