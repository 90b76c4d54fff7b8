/*
 * Turns text into DES blocks, Base64 or an MD5 digest, and reverses the first two. Each encoding
 * operation has a form that fills the caller's buffer and one that returns a new object by calling
 * it, so the work is written once. The decoders check their input and report failure through their
 * result, leaving the output empty.
 */
#include "online/EncryptUtil.h"

#include <nettle/base64.h>
#include <nettle/des.h>
#include <nettle/md5.h>

#include "online/BuildSettings.h"
#include "platform/Log.h"

namespace {

// The length is checked before the key bytes are read, since des_set_key takes a bare pointer and
// reads 8 bytes from it.
bool SetKey(des_ctx& ctx, std::string_view key) {
    if (key.size() != DES_KEY_SIZE) return false;
    // A weak key only makes des_set_key return 0; the schedule is still built, and the
    // server shares whatever key the build has.
    des_set_key(&ctx, reinterpret_cast<const std::uint8_t*>(key.data()));
    return true;
}

bool IsBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

// The key is looked up on each call, so a later BuildSettings::SetCurrent affects the next
// message.
EncryptUtil::Bytes EncryptUtil::EncodeByDES(std::string_view msg) { return DES_UTF8(msg, BuildSettings::Current().desKey); }

void EncryptUtil::EncodeByDES(std::string_view msg, Bytes& out) { DES_UTF8(msg, BuildSettings::Current().desKey, out); }

EncryptUtil::Bytes EncryptUtil::DES_UTF8(std::string_view msg, std::string_view key) {
    Bytes out;
    DES_UTF8(msg, key, out);
    return out;
}

void EncryptUtil::DES_UTF8(std::string_view msg, std::string_view key, Bytes& out) {
    out.clear();
    des_ctx ctx;
    if (!SetKey(ctx, key)) {
        Log::Error("EncryptUtil: the DES key must be %d bytes", static_cast<int>(DES_KEY_SIZE));
        return;
    }
    // Between 1 and 8, never 0: 5 bytes get three bytes of value 3, and 8 bytes get eight of value
    // 8. A good result therefore has at least one block, and an empty one can only mean a bad key.
    const std::size_t pad = DES_BLOCK - msg.size() % DES_BLOCK;
    out.assign(msg.begin(), msg.end());
    out.insert(out.end(), pad, static_cast<std::uint8_t>(pad));
    // ECB enciphers each block on its own, so in place is safe.
    des_encrypt(&ctx, out.size(), out.data(), out.data());
}

bool EncryptUtil::DecodeDES_UTF8(std::span<const std::uint8_t> cipher, std::string_view key, std::string& out) {
    out.clear();
    des_ctx ctx;
    if (!SetKey(ctx, key) || cipher.empty() || cipher.size() % DES_BLOCK != 0) return false;
    Bytes plain(cipher.size());
    des_decrypt(&ctx, cipher.size(), plain.data(), cipher.data());
    // The last byte tells how many to drop. It must be 1 to 8 before it is used as a count, and
    // that many bytes at the end must all hold it.
    const std::uint8_t pad = plain.back();
    if (pad == 0 || pad > DES_BLOCK) return false;
    for (std::size_t i = plain.size() - pad; i < plain.size(); ++i) {
        if (plain[i] != pad) return false;
    }
    out.assign(plain.begin(), plain.end() - pad);
    return true;
}

std::string EncryptUtil::Base64Encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    Base64Encode(bytes, out);
    return out;
}

void EncryptUtil::Base64Encode(std::span<const std::uint8_t> bytes, std::string& out) {
    // Four characters for each started group of three bytes, so 4 bytes give 8. The resize comes
    // before the input is read, so bytes must not point into out.
    out.resize(BASE64_ENCODE_RAW_LENGTH(bytes.size()));
    if (!bytes.empty()) base64_encode_raw(out.data(), bytes.size(), bytes.data());
}

bool EncryptUtil::Base64Decode(std::string_view text, Bytes& out) {
    out.clear();
    // Nettle's decoder skips white space and accepts missing padding; the protocol's text
    // has neither, so anything else is checked here first.
    if (text.size() % 4 != 0) return false;
    // Counts at most two '=' at the end. One found earlier fails the alphabet test below, so
    // "====" is refused.
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    for (std::size_t i = 0; i + padding < text.size(); ++i) {
        if (!IsBase64Char(text[i])) return false;
    }
    base64_decode_ctx ctx;
    base64_decode_init(&ctx);
    // Room for the largest possible result; written then holds the true count. "TQ==" reserves 3
    // bytes and yields 1. Empty text succeeds with no bytes.
    out.resize(BASE64_DECODE_LENGTH(text.size()));
    std::size_t written = out.size();
    if (!base64_decode_update(&ctx, &written, out.data(), text.size(), text.data()) || !base64_decode_final(&ctx)) {
        out.clear();
        return false;
    }
    out.resize(written);
    return true;
}

std::string EncryptUtil::MD5(std::string_view msg) {
    std::string out;
    MD5(msg, out);
    return out;
}

void EncryptUtil::MD5(std::string_view msg, std::string& out) {
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, msg.size(), reinterpret_cast<const std::uint8_t*>(msg.data()));
    std::uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
    static constexpr char HEX[] = "0123456789abcdef";
    // Sized only once the digest is finished, so msg may be a view of out itself.
    out.resize(2 * MD5_DIGEST_SIZE);
    for (int i = 0; i < MD5_DIGEST_SIZE; ++i) {
        out[2 * i] = HEX[digest[i] >> 4];
        out[2 * i + 1] = HEX[digest[i] & 0xf];
    }
}
