/*
 * Turns a user id into a PNG with no random input: the id's SHA-256 supplies the colours and the
 * cell pattern, Paint fills an RGBA buffer pixel by pixel, and EncodePng wraps it in the chunks of
 * a PNG file. Each hash byte has a fixed role, so changing how one is used changes the pictures of
 * existing accounts. The encoder helpers build the format by hand, checksums included.
 */
#include "AvatarPainter.h"

#include <nettle/sha2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

// The hue is in degrees and may exceed 360, as it wraps; s and v run from 0 to 1. The circle is
// cut into six sectors: a hue of 480 wraps to 120, gives sector 2 with x = 0, and so yields pure
// green when s and v are 1.
Rgb FromHsv(double hue, double s, double v) {
    hue = std::fmod(hue, 360.0) / 60.0;
    const double c = v * s;
    const double x = c * (1 - std::fabs(std::fmod(hue, 2.0) - 1));
    const double m = v - c;
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(hue)) {
        case 0: r = c, g = x; break;
        case 1: r = x, g = c; break;
        case 2: g = c, b = x; break;
        case 3: g = x, b = c; break;
        case 4: r = x, b = c; break;
        default: r = c, b = x; break;
    }
    auto byte = [m](double f) { return static_cast<std::uint8_t>(std::lround((f + m) * 255)); };
    return {byte(r), byte(g), byte(b)};
}

// The usual reflected CRC-32 with inversion before and after. Because of both inversions, passing
// an earlier result as crc continues the sum over further data.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Most significant byte first, the order both PNG and the zlib checksum use.
void Put32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// The length counts the data alone, while the CRC covers the type and the data.
void Chunk(std::string& out, const char* type, const std::string& data) {
    Put32(out, static_cast<std::uint32_t>(data.size()));
    std::string body = type + data;
    out += body;
    Put32(out, Crc32(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
}

// A zlib stream of stored (uncompressed) deflate blocks: the picture is small, and this
// keeps the server free of a compression library.
std::string StoredZlib(const std::vector<std::uint8_t>& raw) {
    std::string out = "\x78\x01";
    std::size_t pos = 0;
    // Runs at least once, so empty input still gets the final block that a deflate stream needs.
    do {
        // A stored block's length has 16 bits. A 128 x 128 picture gives 128 * 513 = 65664 bytes,
        // hence one block of 65535 and a last one of 129.
        const std::size_t n = std::min<std::size_t>(raw.size() - pos, 65535);
        const bool last = pos + n == raw.size();
        out += static_cast<char>(last ? 1 : 0);
        // Length and then its complement, both low byte first, unlike the big-endian numbers
        // elsewhere in the file.
        out += static_cast<char>(n & 0xFF);
        out += static_cast<char>(n >> 8);
        out += static_cast<char>(~n & 0xFF);
        out += static_cast<char>((~n >> 8) & 0xFF);
        out.append(reinterpret_cast<const char*>(raw.data() + pos), n);
        pos += n;
    } while (pos < raw.size());
    // Adler-32 of the uncompressed bytes. Reducing at each step keeps both sums below 65521, so b
    // fits the upper 16 bits.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    Put32(out, (b << 16) | a);
    return out;
}

// rgba must hold width * height * 4 bytes. Each row is copied behind a filter byte, which PNG
// expects even when no filter is used.
std::string EncodePng(const std::vector<std::uint8_t>& rgba, int width, int height) {
    std::vector<std::uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(height) * (1 + static_cast<std::size_t>(width) * 4));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        const auto row = rgba.begin() + static_cast<std::ptrdiff_t>(y) * width * 4;
        raw.insert(raw.end(), row, row + width * 4);
    }
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    Put32(header, static_cast<std::uint32_t>(width));
    Put32(header, static_cast<std::uint32_t>(height));
    // The explicit length is needed because the literal contains zero bytes, which would otherwise
    // end the string early.
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", StoredZlib(raw));
    Chunk(png, "IEND", "");
    return png;
}

// Inside a square of side size with corners rounded by radius, shrunk by inset.
bool InsideRounded(int x, int y, int size, int radius, int inset) {
    // The range of the corner circles' centres. For size 128, radius 20 and inset 0 it is 19.5 to
    // 107.5; the halves keep the shape symmetric, as pixels 0 and 127 are both 19.5 away.
    const double lo = inset + radius - 0.5, hi = size - 1 - inset - radius + 0.5;
    // Clamping finds the nearest centre. Along the straight edges the distance becomes zero on
    // that axis, so only the corners are cut: pixel (0, 0) has 760.5 against 400 and is outside.
    const double cx = x < lo ? lo : (x > hi ? hi : x);
    const double cy = y < lo ? lo : (y > hi ? hi : y);
    const double dx = x - cx, dy = y - cy;
    return x >= inset && y >= inset && x < size - inset && y < size - inset && dx * dx + dy * dy <= radius * radius;
}

}  // namespace

std::string AvatarPainter::Paint(const std::string& userId) {
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, userId.size(), reinterpret_cast<const std::uint8_t*>(userId.data()));
    std::uint8_t h[SHA256_DIGEST_SIZE];
    sha256_digest(&ctx, SHA256_DIGEST_SIZE, h);

    // Two hues at least a quarter turn apart, so the cells never melt into the ground.
    const double hue = (h[0] << 8 | h[1]) * 360.0 / 65536.0;
    // The offset runs from 90 to 270 degrees, so the ground is never nearer than a quarter turn
    // from either side.
    const double groundHue = hue + 90 + h[2] * 180.0 / 255.0;
    const Rgb ink = FromHsv(hue, 0.55 + h[3] / 255.0 * 0.3, 0.62 + h[4] / 255.0 * 0.2);
    const Rgb ground = FromHsv(groundHue, 0.18 + h[5] / 255.0 * 0.15, 0.96);
    const Rgb frame = FromHsv(hue, 0.7, 0.4);

    // Fifteen bits fill the left three columns; the right two mirror them.
    std::uint32_t bits = static_cast<std::uint32_t>(h[6] | h[7] << 8) & 0x7FFF;
    // A pattern with fewer than four cells set would look nearly blank, so it is inverted and then
    // has at least twelve of the fifteen.
    if (__builtin_popcount(bits) < 4) bits ^= 0x7FFF;
    auto filled = [bits](int col, int row) {
        // Columns 3 and 4 read columns 1 and 0. Each row uses three bits, up to bit 14 for row 4,
        // column 2.
        const int c = col < 3 ? col : CELLS - 1 - col;
        return (bits >> (row * 3 + c)) & 1;
    };

    // Five cells of 18 take 90 pixels, leaving a margin of 19 on each side.
    constexpr int cell = 18, origin = (SIZE - CELLS * cell) / 2, radius = 20, border = 5;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(SIZE) * SIZE * 4, 0);
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            if (!InsideRounded(x, y, SIZE, radius, 0)) continue;  // transparent corners
            Rgb c = frame;
            // Inset and radius change by the same amount, so both outlines share their corner
            // centres and the frame stays 5 pixels wide around the bends.
            if (InsideRounded(x, y, SIZE, radius - border, border)) {
                c = ground;
                const int col = (x - origin) / cell, row = (y - origin) / cell;
                // The comparison with origin is needed because integer division rounds towards
                // zero: x = 5 gives column 0, though it lies left of the pattern.
                if (x >= origin && y >= origin && col < CELLS && row < CELLS && filled(col, row)) c = ink;
            }
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * SIZE + static_cast<std::size_t>(x)) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
        }
    }
    return EncodePng(rgba, SIZE, SIZE);
}
