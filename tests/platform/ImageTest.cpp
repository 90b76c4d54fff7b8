// Pictures from outside: only PNG and JPEG, with the size read from the header and
// checked before anything is decoded.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Image.h"

namespace {

// Checks Image::Decode with real pictures and with bytes built to be refused. Saved encodes a
// small filled surface through SDL_image into memory, while PngHeader and JpegHeader put together
// just enough bytes to declare a size. The first test expects real files to decode at their size;
// the second runs a table of bad inputs and expects no image, a telling error and a quick answer.
std::string Saved(int w, int h, bool jpeg) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return {};
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 200, 40, 40, 255));
    std::vector<char> buffer(1 << 16);
    SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    const bool saved = (jpeg ? IMG_SaveJPG_RW(surface, rw, 0, 90) : IMG_SavePNG_RW(surface, rw, 0)) == 0;
    const auto size = static_cast<std::size_t>(SDL_RWtell(rw));
    SDL_RWclose(rw);
    SDL_FreeSurface(surface);
    return saved ? std::string(buffer.data(), size) : std::string();
}

// High byte first, as PNG and JPEG store their numbers: 4097 becomes 10 01 in hex.
std::string Be16(unsigned v) { return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; }
std::string Be32(std::uint32_t v) { return Be16(v >> 16) + Be16(v & 0xFFFF); }

// A PNG signature and IHDR chunk declaring w x h, followed by nothing worth decoding.
std::string PngHeader(std::uint32_t w, std::uint32_t h) {
    // The chunk length 13 is two 4-byte sizes plus 5 more bytes. The explicit lengths keep the
    // zero bytes, at which a plain literal would end. Width starts at byte 16, after signature,
    // length and "IHDR".
    return std::string("\x89PNG\r\n\x1a\n", 8) + Be32(13) + "IHDR" + Be32(w) + Be32(h) + std::string("\x08\x06\0\0\0", 5) +
           Be32(0);
}

// SOI, an APP0 segment, then a baseline frame header declaring w x h.
std::string JpegHeader(unsigned w, unsigned h) {
    // Segment lengths count their own two bytes: 16 is 2 + 14, and 17 is 2 + 1 + 2 + 2 + 1 + 9.
    // The doubled FF is a fill byte, allowed before a marker, which a header reader has to skip.
    // Height comes before width here, unlike in PNG.
    return std::string("\xFF\xD8\xFF\xE0", 4) + Be16(16) + std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14) +
           std::string("\xFF\xFF\xC0", 3) + Be16(17) + "\x08" + Be16(h) + Be16(w) + "\x03" + std::string(9, '\x11');
}

TEST(Image, PngAndJpegDecodeAtTheirSize) {
    for (bool jpeg : {false, true}) {
        // Width and height differ, so a reader that swaps them fails.
        const std::string bytes = Saved(3, 2, jpeg);
        ASSERT_FALSE(bytes.empty()) << IMG_GetError();
        std::string error;
        const auto image = Image::Decode(bytes, error);
        ASSERT_NE(image, nullptr) << (jpeg ? "JPEG: " : "PNG: ") << error;
        EXPECT_EQ(image->width(), 3);
        EXPECT_EQ(image->height(), 2);
        EXPECT_TRUE(error.empty());
    }
}

TEST(Image, OtherFormatsHugeSizesAndBrokenHeadersAreRefusedBeforeDecoding) {
    // The probe: 44 bytes of GIF declaring 50541 x 31812 pixels took 12.5 GB and 19 s.
    std::string gif = std::string("GIF89a", 6) + "\x6d\xc5\x44\x7c" + std::string("\xf0\0\0", 3);
    // GIF stores sizes low byte first: 6d c5 is 0xC56D, or 50541, and 44 7c is 0x7C44, or 31812.
    gif += std::string("\0\0\0\xff\xff\xff", 6) + std::string("\x2c\0\0\0\0", 5) + "\x6d\xc5\x44\x7c" +
           std::string("\0\x02\x02\x44\x01\0\x3b", 7);
    gif.resize(44, '\0');
    SDL_Surface* bmpSurface = SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 32, SDL_PIXELFORMAT_RGBA32);
    std::vector<char> bmpBuffer(1024);
    SDL_RWops* rw = SDL_RWFromMem(bmpBuffer.data(), static_cast<int>(bmpBuffer.size()));
    SDL_SaveBMP_RW(bmpSurface, rw, 0);
    // The stream position is the number of bytes written, so the unused rest of the buffer stays
    // out. It has to be read before the stream is closed.
    const std::string bmp(bmpBuffer.data(), static_cast<std::size_t>(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    SDL_FreeSurface(bmpSurface);
    std::string cutJpeg = Saved(3, 2, true);
    cutJpeg.resize(20);

    const struct {
        // The error column is a piece of the expected message, which shows which check refused the
        // bytes.
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"GIF declaring 50541 x 31812", gif, "only PNG and JPEG"},
        {"BMP, which the decoder could read", bmp, "only PNG and JPEG"},
        {"text", "<html>not found</html>", "only PNG and JPEG"},
        {"PNG declaring 50541 x 31812", PngHeader(50541, 31812), "50541 x 31812 pixels refused: at most 4096 x 4096"},
        {"PNG one pixel too wide", PngHeader(4097, 1), "4097 x 1 pixels refused"},
        {"PNG of width 2^32 - 1", PngHeader(0xFFFFFFFFu, 1), "4294967295 x 1 pixels refused"},
        {"PNG of no pixels", PngHeader(0, 5), "0 x 5 pixels refused"},
        {"PNG cut in its header", PngHeader(8, 8).substr(0, 16), "PNG header is broken"},
        {"PNG whose header lies about its size", [] {
             // Byte 19 is the low byte of the width. A size of 4 x 2 passes the limit, so this
             // case gets as far as the decoder and must fail there.
             std::string png = Saved(3, 2, false);
             png[19] = 4;  // width 3 -> 4
             return png;
         }(), "could not be decoded"},
        {"JPEG declaring 60000 x 60000", JpegHeader(60000, 60000), "60000 x 60000 pixels refused"},
        {"JPEG cut before its frame header", cutJpeg, "no frame size"},
        {"JPEG of no frame header", std::string("\xFF\xD8\xFF\xDA\0\x02", 6), "no frame size"},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Image::Decode(c.bytes, error), nullptr) << c.name;
        // The time limit catches a decoder that runs before the size check, which the result alone
        // would not show.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

}  // namespace
