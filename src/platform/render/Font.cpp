#include "platform/render/Font.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>

bool Font::Load(const std::string& path, int pixelSize, std::string& error) {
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
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics(font, 'H', &minx, &maxx, &miny, &maxy, &advance) == 0) _capHeight = std::max(1, maxy);

    // Shelf packing in one pass; a 4-pixel gutter keeps mipmaps from bleeding.
    constexpr int PAD = 4;
    _atlasWidth = 1024;
    std::vector<SDL_Surface*> surfaces;
    int penX = PAD, penY = PAD, rowHeight = 0;
    for (int c = FIRST_CHAR; c <= LAST_CHAR; ++c) {
        Glyph& g = _glyphs[static_cast<std::size_t>(c - FIRST_CHAR)];
        TTF_GlyphMetrics(font, static_cast<Uint16>(c), &minx, &maxx, &miny, &maxy, &advance);
        g.advance = advance;
        SDL_Surface* s = c == ' ' ? nullptr : TTF_RenderGlyph_Blended(font, static_cast<Uint16>(c), SDL_Color{255, 255, 255, 255});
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
        g.offsetX = x0;
        g.offsetY = y0;
        g.w = x1 - x0 + 1;
        g.h = y1 - y0 + 1;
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
    _atlasHeight = 1;
    while (_atlasHeight < penY + rowHeight + PAD) _atlasHeight *= 2;
    _atlas.assign(static_cast<std::size_t>(_atlasWidth) * static_cast<std::size_t>(_atlasHeight), 0);
    for (int c = FIRST_CHAR; c <= LAST_CHAR; ++c) {
        SDL_Surface* s = surfaces[static_cast<std::size_t>(c - FIRST_CHAR)];
        if (!s) continue;
        const Glyph& g = _glyphs[static_cast<std::size_t>(c - FIRST_CHAR)];
        if (g.w == 0) {
            SDL_FreeSurface(s);
            continue;
        }
        SDL_LockSurface(s);
        for (int y = 0; y < g.h; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(s->pixels) + (g.offsetY + y) * s->pitch;
            for (int x = 0; x < g.w; ++x) {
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
    const int code = static_cast<unsigned char>(c);
    if (code < FIRST_CHAR || code > LAST_CHAR) return _glyphs['?' - FIRST_CHAR];
    return _glyphs[static_cast<std::size_t>(code - FIRST_CHAR)];
}

int Font::TextWidth(const char* text, std::size_t length) const {
    int w = 0;
    for (std::size_t i = 0; i < length; ++i) w += GlyphFor(text[i]).advance;
    return w;
}
