// UI text: the rich-text parser.
#include "platform/ui/Label.h"

#include <charconv>

#include <cstring>

namespace {

// A colour tag opened beyond this depth stays in the text as typed.
constexpr int MAX_DEPTH = 8;

struct Style {
    Color color;
    bool hasColor = false;
    bool bold = false;
};

bool StartsWith(std::string_view s, std::size_t at, const char* lit) {
    const std::size_t n = std::strlen(lit);
    // at must not be past the end, or the unsigned subtraction would wrap; the parser calls this
    // only with i below text.size().
    return s.size() - at >= n && s.compare(at, n, lit) == 0;
}

}  // namespace

// richText is read here, so it has to be set before the text; changing it later does nothing until
// the next SetText. Plain text becomes a single run over all its bytes, and empty text has no
// runs.
void Label::SetText(std::string_view text) {
    _text.assign(text.data(), text.size());
    if (richText) {
        ParseRichText(_text, _plain, _runs);
        return;
    }
    _plain = _text;
    _runs.clear();
    if (!_plain.empty()) _runs.push_back(Run{0, static_cast<int>(_plain.size())});
}

void Label::SetNumber(int value) {
    // The longest int, -2147483648, takes 11 characters. to_chars writes no terminator, hence the
    // explicit length.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    SetText(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

// Copies text to plain without its tags and records the style of each stretch as a run. Colours
// nest on a stack, while bold is just a counter. "a<b>b</b>c" gives "abc" and three runs of length
// 1, the middle one bold. Run starts and lengths count bytes of plain, not characters.
void Label::ParseRichText(std::string_view text, std::string& plain, std::vector<Run>& runs) {
    plain.clear();
    runs.clear();
    Style colorStack[MAX_DEPTH];
    int colorDepth = 0;
    int boldDepth = 0;

    auto emit = [&](char c) {
        const Style& top = colorDepth > 0 ? colorStack[colorDepth - 1] : Style{};
        const bool bold = boldDepth > 0;
        // A run opens only when a character arrives in a new style, so tags with nothing between
        // them leave no empty run.
        if (runs.empty() || runs.back().bold != bold || runs.back().hasColor != top.hasColor ||
            (top.hasColor && !(runs.back().color == top.color))) {
            Run r;
            r.start = static_cast<int>(plain.size());
            r.color = top.hasColor ? top.color : Color::White();
            r.hasColor = top.hasColor;
            r.bold = bold;
            runs.push_back(r);
        }
        plain.push_back(c);
        ++runs.back().length;
    };

    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            if (StartsWith(text, i, "<b>")) {
                ++boldDepth;
                i += 3;
                continue;
            }
            if (StartsWith(text, i, "</b>") && boldDepth > 0) {
                --boldDepth;
                i += 4;
                continue;
            }
            if (StartsWith(text, i, "</color>") && colorDepth > 0) {
                --colorDepth;
                i += 8;
                continue;
            }
            if (StartsWith(text, i, "<color=#") && colorDepth < MAX_DEPTH) {
                const std::size_t close = text.find('>', i);
                // Counted from the '#', which is at i + 7: in "<color=#ff0000>" the '>' is at 14,
                // giving 7. With two more digits it is 9, which still leaves buf room for its
                // terminating zero.
                const std::size_t hexLen = close == std::string_view::npos ? 0 : close - (i + 7);
                Color c;
                if (hexLen == 7 || hexLen == 9) {
                    char buf[10] = {};
                    std::memcpy(buf, text.data() + i + 7, hexLen);
                    if (Color::FromHex(buf, c)) {
                        colorStack[colorDepth++] = Style{c, true, false};
                        i = close + 1;
                        continue;
                    }
                }
            }
        }
        // Not a tag we know: the characters are text.
        emit(text[i]);
        ++i;
    }
}
