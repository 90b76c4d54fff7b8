// The leaderboard's cipher helpers: DES-ECB with PKCS#7 padding, MD5 as lower-case hex and
// standard Base64. LeaderBoardModel builds its payload and token with them; the companion
// server uses the same functions, with the decoding halves, to read what the game sends.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class EncryptUtil {
public:
    using Bytes = std::vector<std::uint8_t>;
    static constexpr std::size_t DES_BLOCK = 8;

    // DES_UTF8 of msg with the build's key (BuildSettings::Current().desKey).
    static Bytes EncodeByDES(std::string_view msg);
    // DES in ECB mode over the bytes of msg (taken as UTF-8, not re-encoded), padded with
    // PKCS#7, so the result is 8 to 8n+8 bytes: an input that fills whole blocks gains a
    // full block of padding. key must be exactly 8 bytes (parity bits are ignored, weak
    // keys are used as given); any other length logs an error and returns no bytes.
    static Bytes DES_UTF8(std::string_view msg, std::string_view key);
    // The same two into out's storage, which allocates only when out lacks the room.
    static void EncodeByDES(std::string_view msg, Bytes& out);
    static void DES_UTF8(std::string_view msg, std::string_view key, Bytes& out);
    // The inverse of DES_UTF8. False (out cleared) when the key is not 8 bytes, the
    // length is not a positive multiple of 8 or the padding is not valid PKCS#7.
    static bool DecodeDES_UTF8(std::span<const std::uint8_t> cipher, std::string_view key, std::string& out);

    // Standard alphabet, "=" padding, no line breaks.
    static std::string Base64Encode(std::span<const std::uint8_t> bytes);
    static void Base64Encode(std::span<const std::uint8_t> bytes, std::string& out);
    // Strict: standard alphabet, length a multiple of 4, padding only at the end, no
    // white space. False (out cleared) on anything else.
    static bool Base64Decode(std::string_view text, Bytes& out);

    // The digest of the bytes of msg as 32 lower-case hexadecimal digits.
    static std::string MD5(std::string_view msg);
    // Into out (32 digits), reusing its storage.
    static void MD5(std::string_view msg, std::string& out);
};
