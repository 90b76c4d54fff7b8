#include <gtest/gtest.h>
#include <nettle/des.h>

#include <string>

#include "online/EncryptUtil.h"

namespace {

using Bytes = EncryptUtil::Bytes;

std::string FromHex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string ToHex(const Bytes& bytes) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (auto b : bytes) {
        out.push_back(HEX[b >> 4]);
        out.push_back(HEX[b & 0xf]);
    }
    return out;
}

Bytes AsBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(EncryptUtilTest, DesMatchesTheClassicVectorAndPadsAWholeBlockInput) {
    const std::string key = FromHex("133457799BBCDFF1");
    const Bytes cipher = EncryptUtil::DES_UTF8(FromHex("0123456789ABCDEF"), key);
    ASSERT_EQ(cipher.size(), 16u) << "8 bytes in must gain a full block of padding";
    EXPECT_EQ(ToHex(Bytes(cipher.begin(), cipher.begin() + 8)), "85E813540F0AB405");
}

TEST(EncryptUtilTest, PaddingIsPkcs7ForEveryRemainder) {
    const std::string key = "pElm0ra!";
    des_ctx ctx;
    des_set_key(&ctx, reinterpret_cast<const std::uint8_t*>(key.data()));
    for (std::size_t length : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u}) {
        const std::string msg(length, 'x');
        const Bytes cipher = EncryptUtil::DES_UTF8(msg, key);
        const std::size_t pad = 8 - length % 8;
        ASSERT_EQ(cipher.size(), length + pad) << length;
        // Deciphered with the bare primitive, so the check does not lean on our own decoder.
        Bytes plain(cipher.size());
        des_decrypt(&ctx, cipher.size(), plain.data(), cipher.data());
        EXPECT_EQ(std::string(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(length)), msg) << length;
        for (std::size_t i = length; i < plain.size(); ++i) EXPECT_EQ(plain[i], pad) << length << " byte " << i;

        std::string back;
        EXPECT_TRUE(EncryptUtil::DecodeDES_UTF8(cipher, key, back)) << length;
        EXPECT_EQ(back, msg);
    }
}

TEST(EncryptUtilTest, DesTakesUtf8BytesAsTheyAre) {
    const std::string msg = "{\"country\":\"C\xc3\xb4te d'Ivoire \xe6\x97\xa5\"}";
    std::string back;
    ASSERT_TRUE(EncryptUtil::DecodeDES_UTF8(EncryptUtil::DES_UTF8(msg, "12345678"), "12345678", back));
    EXPECT_EQ(back, msg);
}

TEST(EncryptUtilTest, DesRefusesBadKeysAndBadCiphertext) {
    EXPECT_TRUE(EncryptUtil::DES_UTF8("hello", "short").empty());
    EXPECT_TRUE(EncryptUtil::DES_UTF8("hello", "123456789").empty());

    const std::string key = "12345678";
    const Bytes good = EncryptUtil::DES_UTF8("hello", key);
    Bytes badPad = good;
    badPad.back() ^= 0x5a;  // garbles the whole last block and with it the padding
    Bytes zeroPad = EncryptUtil::DES_UTF8("", key);
    struct Case {
        const char* name;
        Bytes cipher;
        std::string key;
    };
    const Case cases[] = {
        {"empty", {}, key},
        {"not whole blocks", Bytes(good.begin(), good.end() - 1), key},
        {"bad padding", badPad, key},
        {"wrong key", good, "87654321"},
        {"short key", good, "1234"},
    };
    for (const auto& c : cases) {
        std::string out = "left over";
        EXPECT_FALSE(EncryptUtil::DecodeDES_UTF8(c.cipher, c.key, out)) << c.name;
        EXPECT_TRUE(out.empty()) << c.name;
    }
    std::string out;
    EXPECT_TRUE(EncryptUtil::DecodeDES_UTF8(zeroPad, key, out));
    EXPECT_EQ(out, "");
}

TEST(EncryptUtilTest, Md5MatchesRfc1321) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [msg, digest] : cases) EXPECT_EQ(EncryptUtil::MD5(msg), digest) << msg;
}

TEST(EncryptUtilTest, Base64MatchesRfc4648BothWays) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(EncryptUtil::Base64Encode(AsBytes(plain)), encoded) << plain;
        Bytes back;
        EXPECT_TRUE(EncryptUtil::Base64Decode(encoded, back)) << encoded;
        EXPECT_EQ(back, AsBytes(plain)) << encoded;
    }
    // The standard alphabet's last two characters, which the form encoding must escape.
    EXPECT_EQ(EncryptUtil::Base64Encode(Bytes{0xfb, 0xff}), "+/8=");
    const std::string longText = EncryptUtil::Base64Encode(Bytes(300, 0xab));
    EXPECT_EQ(longText.size(), 400u);
    EXPECT_EQ(longText.find_first_of("\r\n"), std::string::npos);
}

TEST(EncryptUtilTest, Base64DecodeIsStrict) {
    using namespace std::string_view_literals;
    for (std::string_view bad : {"Zg="sv, "Zm9v\n"sv, "Zm 9"sv, "Z==="sv, "===="sv, "Zg==Zg=="sv, "Zm9*"sv, "Zm=v"sv, "Zg\0="sv}) {
        Bytes out{1, 2};
        EXPECT_FALSE(EncryptUtil::Base64Decode(bad, out)) << bad;
        EXPECT_TRUE(out.empty()) << bad;
    }
}

// The upload reuses one buffer of each kind from game over to game over: a shorter text
// after a longer one must leave nothing of the longer behind.
TEST(EncryptUtilTest, ReusedBuffersGiveWhatFreshOnesGive) {
    const std::string key = "pElm0ra!";
    EncryptUtil::Bytes cipher;
    std::string base64, digest;
    for (const std::string msg : {std::string(100, 'x'), std::string("short"), std::string(), std::string(16, 'y')}) {
        EncryptUtil::DES_UTF8(msg, key, cipher);
        EXPECT_EQ(cipher, EncryptUtil::DES_UTF8(msg, key)) << msg.size();
        EncryptUtil::Base64Encode(cipher, base64);
        EXPECT_EQ(base64, EncryptUtil::Base64Encode(EncryptUtil::DES_UTF8(msg, key))) << msg.size();
        EncryptUtil::MD5(msg, digest);
        EXPECT_EQ(digest, EncryptUtil::MD5(msg)) << msg.size();
    }
    EncryptUtil::DES_UTF8("text", "short", cipher);
    EXPECT_TRUE(cipher.empty()) << "a bad key leaves no old ciphertext behind";
}

}  // namespace
