/*
 * Draws a font's glyphs into one atlas of alpha bytes and looks them up by character. LoadNow
 * renders and measures each glyph, packs the inked parts in rows, then copies them over once the
 * atlas height is known. Load uses an atlas drawn ahead by Prefetch when path and size match, and
 * otherwise calls LoadNow itself. CodeAt and IndexOf must walk FONT_RANGES in the same order,
 * since the glyph array, the surfaces and the lookups share that index.
 */
#include "platform/render/Font.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <optional>
#include <thread>
#include <utility>

#include "platform/Prefetch.h"
#include "platform/text/Utf8.h"

namespace {

constexpr int ASCII_COUNT = Font::LAST_CHAR - Font::FIRST_CHAR + 1;
static_assert(FONT_RANGES[0].first == Font::FIRST_CHAR && FONT_RANGES[0].last == Font::LAST_CHAR,
              "ASCII comes first: '?' stands in for what the font lacks");

// The reverse of IndexOf: the ranges lie end to end, so index ASCII_COUNT is the first character
// of the second range.
char32_t CodeAt(int index) {
    for (const FontRange& r : FONT_RANGES) {
        const int size = static_cast<int>(r.last - r.first + 1);
        if (index < size) return r.first + static_cast<char32_t>(index);
        index -= size;
    }
    return U'?';
}

// An atlas drawn ahead by Font::Prefetch, with what it was asked for and how it went.
struct PrefetchedFont {
    std::string path;
    int pixelSize = 0;
    Font font;
    bool ok = false;
    std::string error;
};

Prefetch<PrefetchedFont>& PrefetchedFonts() {
    static Prefetch<PrefetchedFont> slot;
    return slot;
}

}  // namespace

// Draws into a Font of its own, so no Font in use changes until Load moves the result over.
void Font::Prefetch(const std::string& path, int pixelSize) {
    // Waits for an earlier one first: SDL_ttf is not for two threads at once.
    PrefetchedFonts().Start([path, pixelSize, caller = std::this_thread::get_id()] {
        PrefetchedFont p{path, pixelSize, Font{}, false, {}};
        p.ok = p.font.LoadNow(path, pixelSize, p.error);
        // SDL frees what it keeps per thread only for threads it made itself. Without
        // threads this runs on the caller's, whose SDL state must stay.
        if (std::this_thread::get_id() != caller) SDL_TLSCleanup();
        return p;
    });
}

bool Font::Load(const std::string& path, int pixelSize, std::string& error) {
    // Taken whatever it was asked for, so that no prefetch draws while this one does.
    std::optional<PrefetchedFont> ready = PrefetchedFonts().Take();
    if (ready && ready->path == path && ready->pixelSize == pixelSize) {
        *this = std::move(ready->font);
        // error is touched only on failure; a prefetch that failed is reported here and not tried
        // again.
        if (!ready->ok) error = std::move(ready->error);
        return ready->ok;
    }
    return LoadNow(path, pixelSize, error);
}

int Font::IndexOf(char32_t c) {
    int base = 0;
    for (const FontRange& r : FONT_RANGES) {
        if (c >= r.first && c <= r.last) return base + static_cast<int>(c - r.first);
        base += static_cast<int>(r.last - r.first + 1);
    }
    return -1;
}

bool Font::LoadNow(const std::string& path, int pixelSize, std::string& error) {
    // Cleared first, so a load that fails leaves an empty atlas.
    _atlas.clear();
    if (!TTF_WasInit() && TTF_Init() != 0) {
        error = std::string("SDL_ttf: ") + TTF_GetError();
        return false;
    }
    TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
    if (!font) {
        error = "cannot open font '" + path + "': " + TTF_GetError();
        return false;
    }
    _ascent = TTF_FontAscent(font);
    _lineHeight = std::max(1, TTF_FontLineSkip(font));
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    // maxy is the top of the 'H' above the baseline, which is the height of a capital.
    if (TTF_GlyphMetrics(font, 'H', &minx, &maxx, &miny, &maxy, &advance) == 0) _capHeight = std::max(1, maxy);

    // Shelf packing in one pass; a 4-pixel gutter keeps mipmaps from bleeding.
    constexpr int PAD = 4;
    _atlasWidth = 1024;
    std::vector<SDL_Surface*> surfaces;
    int penX = PAD, penY = PAD, rowHeight = 0;
    surfaces.reserve(GLYPH_COUNT);
    // Each pass of this loop pushes one surface, null or not, so that surfaces and _glyphs keep
    // the same index.
    for (int index = 0; index < GLYPH_COUNT; ++index) {
        const auto c = static_cast<Uint32>(CodeAt(index));
        Glyph& g = _glyphs[static_cast<std::size_t>(index)];
        // ASCII comes first, so '?' is ready for any mark the font lacks.
        if (index >= ASCII_COUNT && !TTF_GlyphIsProvided32(font, c)) {
            // The copy shares the atlas place of '?'; the null surface keeps it from being drawn
            // there a second time.
            g = _glyphs['?' - FIRST_CHAR];
            surfaces.push_back(nullptr);
            continue;
        }
        TTF_GlyphMetrics32(font, c, &minx, &maxx, &miny, &maxy, &advance);
        g.advance = advance;
        // Spaces, plain and no-break, need only their advance, so nothing is rendered for them.
        SDL_Surface* s = c == ' ' || c == 0xA0 ? nullptr : TTF_RenderGlyph32_Blended(font, c, SDL_Color{255, 255, 255, 255});
        SDL_Surface* rgba = s ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
        if (s) SDL_FreeSurface(s);
        surfaces.push_back(rgba);
        if (!rgba) continue;
        // Only the inked part goes into the atlas: smaller quads, less blending to do.
        int x0 = rgba->w, y0 = rgba->h, x1 = -1, y1 = -1;
        SDL_LockSurface(rgba);
        for (int y = 0; y < rgba->h; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
            for (int x = 0; x < rgba->w; ++x) {
                // RGBA32 means the bytes lie in the order R, G, B, A on any machine, so byte 3 is
                // alpha.
                if (row[x * 4 + 3] == 0) continue;
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
        SDL_UnlockSurface(rgba);
        if (x1 < 0) continue;
        // One texel of clear border keeps the filtered edge soft.
        x0 = std::max(0, x0 - 1);
        y0 = std::max(0, y0 - 1);
        x1 = std::min(rgba->w - 1, x1 + 1);
        y1 = std::min(rgba->h - 1, y1 + 1);
        // The offsets say where the trimmed part sat in the full glyph image, so it can be put
        // back in place when drawn.
        g.offsetX = x0;
        g.offsetY = y0;
        g.w = x1 - x0 + 1;
        g.h = y1 - y0 + 1;
        // A glyph 30 wide at penX 990 ends at 990 + 30 + 4 = 1024 and still fits; at 991 it starts
        // a new row below the tallest glyph of this one.
        if (penX + g.w + PAD > _atlasWidth) {
            penX = PAD;
            penY += rowHeight + PAD;
            rowHeight = 0;
        }
        g.x = penX;
        g.y = penY;
        penX += g.w + PAD;
        rowHeight = std::max(rowHeight, g.h);
    }
    TTF_CloseFont(font);
    // Doubles up to a power of two: 300 rows of content give a height of 512.
    _atlasHeight = 1;
    while (_atlasHeight < penY + rowHeight + PAD) _atlasHeight *= 2;
    _atlas.assign(static_cast<std::size_t>(_atlasWidth) * static_cast<std::size_t>(_atlasHeight), 0);
    for (int index = 0; index < GLYPH_COUNT; ++index) {
        SDL_Surface* s = surfaces[static_cast<std::size_t>(index)];
        if (!s) continue;
        const Glyph& g = _glyphs[static_cast<std::size_t>(index)];
        if (g.w == 0) {
            SDL_FreeSurface(s);
            continue;
        }
        SDL_LockSurface(s);
        for (int y = 0; y < g.h; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(s->pixels) + (g.offsetY + y) * s->pitch;
            for (int x = 0; x < g.w; ++x) {
                // Only alpha is kept, one byte per texel; the glyphs were rendered white, so their
                // colour holds nothing more.
                _atlas[static_cast<std::size_t>(g.y + y) * static_cast<std::size_t>(_atlasWidth) +
                       static_cast<std::size_t>(g.x + x)] = row[(g.offsetX + x) * 4 + 3];
            }
        }
        SDL_UnlockSurface(s);
        SDL_FreeSurface(s);
    }
    return true;
}

const Font::Glyph& Font::GlyphFor(char c) const {
    // char may be signed; without the cast, bytes from 0x80 up would turn negative. They fall
    // outside ASCII and get '?'.
    const int code = static_cast<unsigned char>(c);
    if (code < FIRST_CHAR || code > LAST_CHAR) return _glyphs['?' - FIRST_CHAR];
    return _glyphs[static_cast<std::size_t>(code - FIRST_CHAR)];
}

const Font::Glyph& Font::GlyphFor(char32_t c) const {
    const int index = IndexOf(c);
    // IndexOf gives -1 for a character outside the ranges, which then shows as '?'.
    return _glyphs[static_cast<std::size_t>(index >= 0 ? index : '?' - FIRST_CHAR)];
}

int Font::TextWidth(const char* text, std::size_t length) const {
    const std::string_view s(text, length);
    int w = 0;
    // The loop has no step of its own: utf8::Next moves i on. The width is the plain sum of
    // advances, without kerning, and 0 for empty text.
    for (std::size_t i = 0; i < length;) w += GlyphFor(utf8::Next(s, i)).advance;
    return w;
}
