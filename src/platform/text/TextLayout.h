// Line breaking for UI labels: splits UTF-8 text into lines at '\n' and, when wrapping,
// at spaces so each line fits a width. Works on the text in place, one line at a time,
// so the UI pass can lay out every frame without storing anything.
#pragma once

#include <cstddef>
#include <string_view>

class Font;

namespace text {

struct Line {
    std::size_t begin = 0;  // bytes [begin, end) are drawn
    std::size_t end = 0;
    std::size_t next = 0;   // where the following line begins
    int width = 0;          // of [begin, end), font pixels
    bool last = false;      // no line follows
};

// The line starting at begin (0, or a previous line's next). Without wrap, or with
// maxWidth <= 0, only '\n' breaks. With wrap, a line ends before the space run ahead
// of the first word that would cross maxWidth (font pixels), and the next line starts
// after that run; a word wider than a whole line is cut between characters. A line
// always holds at least one character, so the walk ends. Spaces at a wrap are dropped;
// any other spaces count towards the width.
Line NextLine(const Font& font, std::string_view text, std::size_t begin, bool wrap, float maxWidth);

// Lines NextLine gives for the whole text (at least 1).
int CountLines(const Font& font, std::string_view text, bool wrap, float maxWidth);

}  // namespace text
