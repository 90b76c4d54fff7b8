/*
 * Turns the bytes of a PNG or JPEG file into an RGBA pixel buffer. Decode first tells the format
 * by its leading bytes, then has PngSize or JpegSize read the declared size from the header alone,
 * and refuses a zero or oversized side before SDL_image allocates for the pixels. The decoded
 * surface must match that header size; it is then converted to one byte layout and copied row by
 * row into the vector an Image owns. Each failure returns null with a reason in error, and success
 * clears error.
 */
#include "platform/Image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <string>
#include <utility>

Image::Image(int width, int height, std::vector<std::uint8_t> pixels)
    : _width(width), _height(height), _pixels(std::move(pixels)) {}

namespace {

const unsigned char* Bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// PNG: the signature, then the IHDR chunk with the size as two big-endian words.
bool PngSize(std::string_view s, std::uint32_t& w, std::uint32_t& h) {
    static constexpr unsigned char SIGNATURE[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // 24 bytes cover all that is read below: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then 4 each of width and height, ending at b[23].
    if (s.size() < 24 || std::memcmp(s.data(), SIGNATURE, sizeof SIGNATURE) != 0) return false;
    const unsigned char* b = Bytes(s);
    if (std::memcmp(b + 12, "IHDR", 4) != 0) return false;
    // Each byte is widened to 32 bits before its shift, so a top byte of 0x80 or more does not
    // overflow a signed int. Bytes 00 00 02 1C give 2 * 256 + 28 = 540.
    w = (std::uint32_t{b[16]} << 24) | (std::uint32_t{b[17]} << 16) | (std::uint32_t{b[18]} << 8) | b[19];
    h = (std::uint32_t{b[20]} << 24) | (std::uint32_t{b[21]} << 16) | (std::uint32_t{b[22]} << 8) | b[23];
    return true;
}

bool IsJpeg(std::string_view s) { return s.size() >= 3 && Bytes(s)[0] == 0xFF && Bytes(s)[1] == 0xD8 && Bytes(s)[2] == 0xFF; }

// JPEG: the segments up to the first frame header (SOF0..SOF15 but DHT, JPG and DAC),
// which holds the height and then the width. Every step moves forward, so this ends.
bool JpegSize(std::string_view s, std::uint32_t& w, std::uint32_t& h) {
    const unsigned char* b = Bytes(s);
    const std::size_t n = s.size();
    // Starts past the two bytes FF D8, which IsJpeg has already checked; Decode calls this only
    // after that test.
    std::size_t i = 2;
    while (i < n) {
        if (b[i] != 0xFF) return false;
        while (i < n && b[i] == 0xFF) ++i;  // fill bytes
        if (i >= n) return false;
        // i now stands on the first byte after the marker, which is the high byte of the segment
        // length if the marker has one.
        const unsigned char marker = b[i++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
        if (marker == 0xD9 || marker == 0xDA) return false;                  // no frame header before the data
        if (i + 2 > n) return false;
        // The length counts its own two bytes but not the marker. With 00 10 here it is 16, and
        // adding 16 to i lands on the next segment's FF.
        const std::size_t length = (std::size_t{b[i]} << 8) | b[i + 1];
        // A length below 2 could not even cover its own field, and 0 would leave i in place.
        if (length < 2) return false;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            // Seven bytes are needed from i on: length (2), sample precision (1), height (2) and
            // width (2).
            if (length < 7 || i + 7 > n) return false;
            h = (std::uint32_t{b[i + 3]} << 8) | b[i + 4];
            w = (std::uint32_t{b[i + 5]} << 8) | b[i + 6];
            return true;
        }
        // This may carry i past the end in a truncated file; the loop then stops and the answer is
        // false.
        i += length;
    }
    return false;
}

}  // namespace

std::shared_ptr<Image> Image::Decode(std::string_view bytes, std::string& error) {
    if (bytes.empty()) {
        error = "Image data is empty";
        return nullptr;
    }
    // The size comes from the header, before anything is decoded: a few bytes may declare
    // a picture of gigabytes.
    std::uint32_t headerW = 0, headerH = 0;
    const char* type = nullptr;
    // Four signature bytes are enough to choose the PNG branch; PngSize checks all eight, so a
    // damaged signature is reported as a broken PNG header rather than an unknown format.
    if (bytes.size() >= 8 && bytes.substr(0, 4) == "\x89PNG") {
        if (!PngSize(bytes, headerW, headerH)) {
            error = "Image could not be decoded: the PNG header is broken";
            return nullptr;
        }
        type = "PNG";
    } else if (IsJpeg(bytes)) {
        if (!JpegSize(bytes, headerW, headerH)) {
            error = "Image could not be decoded: the JPEG header has no frame size";
            return nullptr;
        }
        type = "JPG";
    } else {
        error = "Image could not be decoded: only PNG and JPEG pictures are accepted";
        return nullptr;
    }
    // Compared as unsigned, since a PNG header can declare values beyond int; past this test both
    // sides fit the int casts below.
    if (headerW == 0 || headerH == 0 || headerW > static_cast<std::uint32_t>(MAX_SIDE) ||
        headerH > static_cast<std::uint32_t>(MAX_SIDE)) {
        error = "Image of " + std::to_string(headerW) + " x " + std::to_string(headerH) + " pixels refused: at most " +
                std::to_string(MAX_SIDE) + " x " + std::to_string(MAX_SIDE);
        return nullptr;
    }
    // SDL reads straight from the caller's buffer without copying it. The 1 passed to the loader
    // makes it close the stream, on failure too, so rw is not freed here.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // Decoded as the format its header names, and no other.
    SDL_Surface* loaded = rw ? IMG_LoadTyped_RW(rw, 1, type) : nullptr;
    if (!loaded) {
        error = std::string("Image could not be decoded: ") + IMG_GetError();
        return nullptr;
    }
    // The size limit was checked against the header only, so a decoder that arrives at another
    // size is not believed.
    if (loaded->w != static_cast<int>(headerW) || loaded->h != static_cast<int>(headerH)) {
        SDL_FreeSurface(loaded);
        error = "Image could not be decoded: its size differs from its header's";
        return nullptr;
    }
    // One layout for every source format: RGBA bytes in memory order.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    // Released before the null test, so the failure path has nothing left to free.
    SDL_FreeSurface(loaded);
    if (!rgba) {
        error = std::string("Image could not be converted: ") + SDL_GetError();
        return nullptr;
    }
    const int w = rgba->w;
    const int h = rgba->h;
    // Rows in the vector are packed with no padding: 540 pixels take 2160 bytes.
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    std::vector<std::uint8_t> pixels(row * static_cast<std::size_t>(h));
    SDL_LockSurface(rgba);
    for (int y = 0; y < h; ++y) {
        // The surface's pitch may be larger than row because of padding, so each line is copied by
        // itself, stepping the source by pitch and the target by row.
        std::memcpy(pixels.data() + row * static_cast<std::size_t>(y),
                    static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch, row);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    error.clear();
    return std::make_shared<Image>(w, h, std::move(pixels));
}

// In a picture 10 wide, pixel (1, 2) starts at byte (2 * 10 + 1) * 4 = 84.
Image::Rgba Image::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return {};
    const std::uint8_t* p = _pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(_width) +
                                              static_cast<std::size_t>(x)) * 4;
    return Rgba{p[0], p[1], p[2], p[3]};
}
