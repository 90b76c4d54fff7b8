#include "platform/Image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <utility>

Image::Image(int width, int height, std::vector<std::uint8_t> pixels)
    : _width(width), _height(height), _pixels(std::move(pixels)) {}

std::shared_ptr<Image> Image::Decode(std::string_view bytes, std::string& error) {
    if (bytes.empty()) {
        error = "Image data is empty";
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* loaded = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!loaded) {
        error = std::string("Image could not be decoded: ") + IMG_GetError();
        return nullptr;
    }
    // One layout for every source format: RGBA bytes in memory order.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        error = std::string("Image could not be converted: ") + SDL_GetError();
        return nullptr;
    }
    const int w = rgba->w;
    const int h = rgba->h;
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    std::vector<std::uint8_t> pixels(row * static_cast<std::size_t>(h));
    SDL_LockSurface(rgba);
    for (int y = 0; y < h; ++y) {
        std::memcpy(pixels.data() + row * static_cast<std::size_t>(y),
                    static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch, row);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    error.clear();
    return std::make_shared<Image>(w, h, std::move(pixels));
}

Image::Rgba Image::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return {};
    const std::uint8_t* p = _pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(_width) +
                                              static_cast<std::size_t>(x)) * 4;
    return Rgba{p[0], p[1], p[2], p[3]};
}
