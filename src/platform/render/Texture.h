// Pixels that materials, sprites and particles sample: RGBA8 rows from the top, made by
// code (no image files). The GPU back end uploads a texture the first time it draws it
// and again after MarkDirty(); game code never sees the GPU copy.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/MathTypes.h"

class Texture {
public:
    // A transparent-black texture; width and height are clamped to at least 1.
    Texture(int width, int height);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return _width; }
    int height() const { return _height; }
    // width * height * 4 bytes, RGBA, row 0 at the top. Call MarkDirty after editing.
    std::vector<std::uint8_t>& pixels() { return _pixels; }
    const std::vector<std::uint8_t>& pixels() const { return _pixels; }
    void SetPixel(int x, int y, const Color& c);  // outside the texture: ignored
    void MarkDirty();
    int version() const { return _version; }
    // Some pixel is not fully opaque, so users draw in the transparent pass.
    bool hasAlpha() const { return _hasAlpha; }

    bool linearFilter = true;  // false: nearest texel (crisp pixel art, checkers)

    static std::shared_ptr<Texture> Solid(const Color& c);
    // A white disc with a soft rim, alpha falling from 1 at the centre to 0 at the edge.
    static std::shared_ptr<Texture> SoftCircle(int size);
    static std::shared_ptr<Texture> Checker(int size, int cells, const Color& a, const Color& b);

    // Back-end bookkeeping: the GPU object of this texture and the renderer generation
    // that made it (a handle from an older GL context is stale and re-uploaded).
    struct GpuSlot {
        unsigned handle = 0;
        int generation = 0;
        int version = -1;
    };
    GpuSlot& gpu() const { return _gpu; }
    // Installed by the live GL renderer: frees a handle of that generation.
    using ReleaseHook = void (*)(unsigned handle, int generation);
    static void SetReleaseHook(ReleaseHook hook);

private:
    int _width;
    int _height;
    int _version = 0;
    bool _hasAlpha = true;
    std::vector<std::uint8_t> _pixels;
    mutable GpuSlot _gpu;
};
