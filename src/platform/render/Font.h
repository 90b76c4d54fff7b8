// A glyph atlas for world text: the printable ASCII glyphs of one TrueType font drawn
// once, large, into an 8-bit coverage image, with the metrics to lay out a line. Built
// by the GL renderer through SDL2_ttf; TextMesh layout reads it. Owns its pixels.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class Font {
public:
    static constexpr const char* DEFAULT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    static constexpr int FIRST_CHAR = 32;
    static constexpr int LAST_CHAR = 126;

    struct Glyph {
        int x = 0, y = 0, w = 0, h = 0;  // the inked rectangle in the atlas, pixels, y from the top
        int offsetX = 0, offsetY = 0;     // its corner within the glyph's cell (pen at the left, cell top)
        int advance = 0;                  // pen movement, pixels
    };

    // False with a message in error (missing file, bad font); the font stays empty then.
    bool Load(const std::string& path, int pixelSize, std::string& error);
    bool loaded() const { return !_atlas.empty(); }

    int atlasWidth() const { return _atlasWidth; }
    int atlasHeight() const { return _atlasHeight; }
    const std::vector<std::uint8_t>& atlas() const { return _atlas; }  // coverage, row 0 at top

    // Printable ASCII; anything else maps to '?'.
    const Glyph& GlyphFor(char c) const;
    int ascent() const { return _ascent; }          // baseline below the top of a glyph cell
    int capHeight() const { return _capHeight; }    // height of 'H' above the baseline
    int TextWidth(const char* text, std::size_t length) const;

private:
    std::array<Glyph, LAST_CHAR - FIRST_CHAR + 1> _glyphs{};
    std::vector<std::uint8_t> _atlas;
    int _atlasWidth = 0, _atlasHeight = 0;
    int _ascent = 0, _capHeight = 1;
};
