// UI text (UTF-8) with a small rich-text subset: <color=#RRGGBB> (or #RRGGBBAA) and <b>, nested,
// closed by </color> and </b>. Anything else in angle brackets stays as text. The text
// is parsed once when set into plain characters and coloured runs; the UI pass draws
// the runs with the render font.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/MathTypes.h"

class Label : public Component {
public:
    enum class Alignment { Left, Center, Right };

    // A stretch of plain text in one style. Runs without a colour tag use the label's
    // colour; tagged runs take the tag's colour and keep the label's alpha.
    struct Run {
        int start = 0;   // into plain()
        int length = 0;
        Color color = Color::White();
        bool hasColor = false;  // false: the label's own colour
        bool bold = false;
    };

    Color color = Color::White();
    float fontSize = 60.0f;  // the font's pixel size in reference units (about the line height)
    // Each line horizontally in the rect; the block of lines is centred vertically (one
    // line: its capitals on the rect's middle).
    Alignment alignment = Alignment::Center;
    // Lines break at '\n' always; with wrap also at spaces to fit the rect's width (a
    // word wider than the rect is cut between characters). Without it a line wider than
    // the rect overhangs it. Lines are the font's line height apart.
    bool wrap = false;
    // A single line (no wrap) wider than the rect is drawn smaller, so that it fits: names
    // players typed beside a score.
    bool shrinkToFit = false;
    // False: the text is shown exactly as given, tags and all (names players typed).
    // Takes effect at the next SetText.
    bool richText = true;

    // Parses at once; plain text and runs keep their storage between calls.
    void SetText(std::string_view text);
    // The number in decimal, without allocating (counters write it every frame).
    void SetNumber(int value);
    const std::string& text() const { return _text; }
    const std::string& plain() const { return _plain; }
    const std::vector<Run>& runs() const { return _runs; }

    // The parser on its own: clears and fills plain and runs. Adjacent characters of one
    // style share a run; empty runs are not produced.
    static void ParseRichText(std::string_view text, std::string& plain, std::vector<Run>& runs);

private:
    std::string _text;
    std::string _plain;
    std::vector<Run> _runs;
};
