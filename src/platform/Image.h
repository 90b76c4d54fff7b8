// A decoded picture kept in main memory as 8-bit RGBA, readable by the CPU: what
// NetworkManager::GetTexture hands out and what the leaderboard's picture cache keeps.
// Decoding goes through SDL2_image (PNG, JPEG and the other formats it was built with).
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

    // Null with a reason in error when the bytes are not a picture SDL2_image can read.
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
