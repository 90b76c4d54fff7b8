/*
 * Keeps RGBA8 pixels on the CPU and generates simple textures in code. SetPixel only writes bytes;
 * MarkDirty then raises the version and rescans the alpha, so the generators below fill all their
 * pixels first and call it once at the end. The release hook is shared by all textures and lets a
 * destructor hand back its GPU handle.
 */
#include "platform/render/Texture.h"

#include <algorithm>
#include <cmath>

namespace {

Texture::ReleaseHook g_releaseHook = nullptr;

std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::lround(math::Clamp01(v) * 255.0f)); }

}  // namespace

// _pixels is sized from the clamped members, which are declared before it and so are already set.
Texture::Texture(int width, int height)
    : _width(std::max(1, width)), _height(std::max(1, height)),
      _pixels(static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height) * 4u, 0) {}

Texture::~Texture() {
    // Handle 0 means there is nothing to release, and without a hook the handle is simply dropped.
    if (_gpu.handle != 0 && g_releaseHook) g_releaseHook(_gpu.handle, _gpu.generation);
}

void Texture::SetReleaseHook(ReleaseHook hook) { g_releaseHook = hook; }

void Texture::SetPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    // Four bytes per pixel, row by row: in a texture 4 wide, pixel (1, 2) starts at byte (2 * 4 +
    // 1) * 4 = 36.
    std::uint8_t* p = &_pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(_width) + static_cast<std::size_t>(x)) * 4u];
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = ToByte(c.a);
}

void Texture::MarkDirty() {
    ++_version;
    _hasAlpha = false;
    for (std::size_t i = 3; i < _pixels.size(); i += 4) {
        if (_pixels[i] != 255) {
            _hasAlpha = true;
            break;
        }
    }
}

std::shared_ptr<Texture> Texture::Solid(const Color& c) {
    auto t = std::make_shared<Texture>(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) t->SetPixel(x, y, c);
    t->MarkDirty();
    return t;
}

std::shared_ptr<Texture> Texture::SoftCircle(int size) {
    auto t = std::make_shared<Texture>(size, size);
    const float r = static_cast<float>(t->width()) * 0.5f;
    for (int y = 0; y < t->height(); ++y) {
        for (int x = 0; x < t->width(); ++x) {
            // The added 0.5 measures from the pixel's centre, which keeps the disc symmetric; d
            // reaches 1 at the texture's edge.
            const float dx = (static_cast<float>(x) + 0.5f - r) / r;
            const float dy = (static_cast<float>(y) + 0.5f - r) / r;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Flat core, smooth rim: reads as a round blob at any size.
            const float a = 1.0f - math::Clamp01((d - 0.45f) / 0.55f);
            // Smoothstep eases both ends of the rim: up to d = 0.45 alpha is 1, at d = 0.725 it is
            // 0.5, and from d = 1 on, corners included, it is 0.
            t->SetPixel(x, y, Color{1, 1, 1, a * a * (3.0f - 2.0f * a)});
        }
    }
    t->MarkDirty();
    return t;
}

std::shared_ptr<Texture> Texture::Checker(int size, int cells, const Color& a, const Color& b) {
    auto t = std::make_shared<Texture>(size, size);
    // Rounds down to whole pixels, so size 10 with 4 cells gives squares of 2 pixels and five
    // across. The inner max avoids dividing by zero, the outer one a cell of 0.
    const int cell = std::max(1, t->width() / std::max(1, cells));
    for (int y = 0; y < t->height(); ++y)
        for (int x = 0; x < t->width(); ++x) t->SetPixel(x, y, ((x / cell + y / cell) % 2) ? b : a);
    t->linearFilter = false;
    t->MarkDirty();
    return t;
}
