// A glyph atlas for UI and world text: printable ASCII, the Latin, Greek and Cyrillic
// letters and a few typographic marks of one TrueType font drawn once, large, into an 8-bit
// coverage image, with the metrics to lay out lines. Built by the GL renderer through
// SDL2_ttf (or ahead of it on a worker, see Prefetch); label and TextMesh layout read it.
// Owns its pixels. Text is UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct FontRange {
    char32_t first, last;
};
// Printable ASCII first, then Latin-1 and Latin Extended-A, Greek, Cyrillic and a few
// typographic marks.
inline constexpr FontRange FONT_RANGES[] = {{0x20, 0x7E},     {0xA0, 0x17F},    {0x384, 0x3CE},   {0x400, 0x45F},
                                            {0x2013, 0x2014}, {0x2018, 0x201E}, {0x2022, 0x2022}, {0x2026, 0x2026},
                                            {0x20AC, 0x20AC}, {0x2122, 0x2122}};
constexpr int FontGlyphCount() {
    int n = 0;
    for (const FontRange& r : FONT_RANGES) n += static_cast<int>(r.last - r.first + 1);
    return n;
}

class Font {
public:
    static constexpr const char* DEFAULT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    static constexpr int DEFAULT_PIXEL_SIZE = 96;  // the renderer's atlas
    static constexpr int FIRST_CHAR = 32;
    static constexpr int LAST_CHAR = 126;
    // Beyond ASCII, the letters players type in their names (see FONT_RANGES); anything
    // else, and any malformed UTF-8, draws as '?'.
    static constexpr int GLYPH_COUNT = FontGlyphCount();

    struct Glyph {
        int x = 0, y = 0, w = 0, h = 0;  // the inked rectangle in the atlas, pixels, y from the top
        int offsetX = 0, offsetY = 0;     // its corner within the glyph's cell (pen at the left, cell top)
        int advance = 0;                  // pen movement, pixels
    };

    // False with a message in error (missing file, bad font); the font stays empty then.
    // Takes a prefetched atlas of the same file and size (waiting for it) instead of
    // drawing the glyphs again.
    bool Load(const std::string& path, int pixelSize, std::string& error);
    // Starts drawing the atlas on a worker thread for the next Load of that file and size,
    // so that the glyphs are drawn while the window and the GL driver come up.
    static void Prefetch(const std::string& path, int pixelSize);
    bool loaded() const { return !_atlas.empty(); }

    int atlasWidth() const { return _atlasWidth; }
    int atlasHeight() const { return _atlasHeight; }
    const std::vector<std::uint8_t>& atlas() const { return _atlas; }  // coverage, row 0 at top

    // One byte as a character: printable ASCII; anything else (a UTF-8 byte too) maps to '?'.
    const Glyph& GlyphFor(char c) const;
    // A code point; one the atlas lacks maps to '?'.
    const Glyph& GlyphFor(char32_t c) const;
    bool HasGlyph(char32_t c) const { return IndexOf(c) >= 0; }
    // The atlas slot of a code point, or -1.
    static int IndexOf(char32_t c);
    int ascent() const { return _ascent; }          // baseline below the top of a glyph cell
    int capHeight() const { return _capHeight; }    // height of 'H' above the baseline
    int lineHeight() const { return _lineHeight; }  // baseline to baseline, pixels
    // Sum of the advances of the UTF-8 text (decoded in place).
    int TextWidth(const char* text, std::size_t length) const;

private:
    bool LoadNow(const std::string& path, int pixelSize, std::string& error);

    std::array<Glyph, GLYPH_COUNT> _glyphs{};
    std::vector<std::uint8_t> _atlas;
    int _atlasWidth = 0, _atlasHeight = 0;
    int _ascent = 0, _capHeight = 1, _lineHeight = 1;
};
