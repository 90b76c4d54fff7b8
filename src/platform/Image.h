// A decoded picture kept in main memory as 8-bit RGBA, readable by the CPU: what
// NetworkManager::GetTexture hands out and what the leaderboard's picture cache keeps.
// Only PNG and JPEG are accepted, and only up to MAX_SIDE on each side: the size is read
// from the header before decoding, so a small file cannot declare a picture of gigabytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Image {
public:
    struct Rgba {
        std::uint8_t r = 0, g = 0, b = 0, a = 0;
        bool operator==(const Rgba&) const = default;
    };

    // pixels: width * height * 4 bytes, rows from the top, R G B A per pixel.
    Image(int width, int height, std::vector<std::uint8_t> pixels);

    // Wider or taller than this is refused as a broken picture.
    static constexpr int MAX_SIDE = 4096;

    // Null with a reason in error when the bytes are not a PNG or JPEG picture, are
    // broken, or declare more than MAX_SIDE pixels on a side.
    static std::shared_ptr<Image> Decode(std::string_view bytes, std::string& error);

    int width() const { return _width; }
    int height() const { return _height; }
    const std::vector<std::uint8_t>& pixels() const { return _pixels; }
    // x from the left, y from the top; outside the picture reads as transparent black.
    Rgba GetPixel(int x, int y) const;

private:
    int _width;
    int _height;
    std::vector<std::uint8_t> _pixels;
};
