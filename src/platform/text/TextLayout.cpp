/*
 * Finds where one line of UTF-8 text ends and the next begins, adding up the font's glyph
 * advances. A caller passes each line's next back in as begin until last is set, as CountLines
 * does. Nothing is remembered between calls, so font, text and width must stay the same for the
 * whole walk.
 */
#include "platform/text/TextLayout.h"

#include "platform/render/Font.h"
#include "platform/text/Utf8.h"

namespace text {

Line NextLine(const Font& font, std::string_view text, std::size_t begin, bool wrap, float maxWidth) {
    constexpr std::size_t NONE = std::string_view::npos;
    const bool limited = wrap && maxWidth > 0.0f;
    Line line;
    line.begin = begin;
    int width = 0;
    std::size_t spaceAt = NONE;  // start of the latest space run after some text
    int widthBeforeSpace = 0;
    bool inSpace = false;
    std::size_t i = begin;
    while (i < text.size()) {
        // A trailing '\n' leaves next at the text's size, so one more call gives an empty last
        // line.
        if (text[i] == '\n') {
            line.end = i;
            line.next = i + 1;
            line.width = width;
            return line;
        }
        std::size_t after = i;
        const char32_t c = utf8::Next(text, after);
        const int advance = font.GlyphFor(c).advance;
        if (c == ' ') {
            // Spaces that open the line are not a break point: breaking there would give an empty
            // line.
            if (!inSpace && i > begin) {
                spaceAt = i;
                widthBeforeSpace = width;
            }
            inSpace = true;
            // Spaces may hang past the edge; only ink forces a break.
            width += advance;
            i = after;
            continue;
        }
        inSpace = false;
        // With advances of 10 and maxWidth 50, "ab  cde" crosses at 'd' (60), so the line ends at
        // byte 2 with width 20 and the next begins at 'c', byte 4.
        if (limited && i > begin && static_cast<float>(width + advance) > maxWidth) {
            if (spaceAt != NONE) {
                line.end = spaceAt;
                line.width = widthBeforeSpace;
                std::size_t next = spaceAt;
                while (next < text.size() && text[next] == ' ') ++next;
                line.next = next;
            } else {
                line.end = i;
                line.width = width;
                line.next = i;
            }
            return line;
        }
        width += advance;
        i = after;
    }
    line.end = text.size();
    line.next = text.size();
    line.width = width;
    line.last = true;
    return line;
}

int CountLines(const Font& font, std::string_view text, bool wrap, float maxWidth) {
    // Starts at 1 for the last line, which ends the loop uncounted.
    int n = 1;
    for (Line l = NextLine(font, text, 0, wrap, maxWidth); !l.last; l = NextLine(font, text, l.next, wrap, maxWidth)) ++n;
    return n;
}

}  // namespace text
