/*
 * Checks how build settings are read from JSON, validated and chosen at start. LoadFile fills a
 * BuildSettings that starts from the defaults, so fields the file leaves out keep their values,
 * while a rejected file must leave the key as it was and name the problem without quoting secrets.
 * LoadForStart sits on top and picks the source: a named file, then config.json in the data
 * folder, then the defaults. The tests write their files into a TempDir and compare against a
 * fresh BuildSettings() where a default is expected.
 */
#include <gtest/gtest.h>

#include <string>

#include "online/BuildSettings.h"
#include "support/TempDir.h"

namespace {

TEST(BuildSettingsTest, DefaultsAreValidAndPointAtTheLocalServer) {
    BuildSettings s;
    std::string error;
    EXPECT_TRUE(s.Validate(error)) << error;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the port open.
    EXPECT_EQ(s.statisticsHost.rfind("127.0.0.1", 0), 0u);
    EXPECT_EQ(s.adsHost, "127.0.0.1:8787");
    EXPECT_EQ(s.remoteConfigHost, "127.0.0.1:8787");
    EXPECT_EQ(s.admobAppId, "pelmora-house-app");
    EXPECT_EQ(s.admobInterstitialId, "pelmora-interstitial");
    EXPECT_EQ(s.admobRewardVideoId, "pelmora-rewarded");
    EXPECT_EQ(s.admobBannerId, "pelmora-banner");
}

TEST(BuildSettingsTest, FileOverridesWhatItNamesAndKeepsTheRest) {
    TempDir dir;
    dir.Write("c.json", R"({"leaderboardHost": "scores.example:9000", "desKey": "12345678"})");
    BuildSettings s;
    std::string error;
    ASSERT_TRUE(BuildSettings::LoadFile(dir.File("c.json"), s, error)) << error;
    EXPECT_EQ(s.leaderboardHost, "scores.example:9000");
    EXPECT_EQ(s.desKey, "12345678");
    // The file does not name the suffix, so it must equal that of a freshly built object.
    EXPECT_EQ(s.tokenSuffix, BuildSettings().tokenSuffix);
}

TEST(BuildSettingsTest, FileSetsTheAdHostsAndIdentifiers) {
    TempDir dir;
    // An identifier of exactly the maximum length must pass; the table of bad files below holds
    // one of 129 characters that must not, so both sides of the limit are covered.
    const std::string longest(BuildSettings::MAX_AD_ID_LENGTH, 'x');
    // The raw string is closed and reopened around `longest`, because nothing inside a raw literal
    // is substituted.
    dir.Write("c.json", R"({"adsHost": "ads.example:81", "remoteConfigHost": "config.example",
        "admobAppId": "ca-app-pub-1~2", "admobInterstitialId": "unit/inter 1",
        "admobRewardVideoId": ")" + longest + R"(", "admobBannerId": "b"})");
    BuildSettings s;
    std::string error;
    ASSERT_TRUE(BuildSettings::LoadFile(dir.File("c.json"), s, error)) << error;
    EXPECT_EQ(s.adsHost, "ads.example:81");
    EXPECT_EQ(s.remoteConfigHost, "config.example");
    EXPECT_EQ(s.admobAppId, "ca-app-pub-1~2");
    EXPECT_EQ(s.admobInterstitialId, "unit/inter 1");
    EXPECT_EQ(s.admobRewardVideoId, longest);
    EXPECT_EQ(s.admobBannerId, "b");
    EXPECT_EQ(s.statisticsHost, BuildSettings().statisticsHost);
}

TEST(BuildSettingsTest, BadFilesAreClearErrorsThatNeverShowTheSecrets) {
    struct Case {
        const char* name;
        std::string json;
        const char* expected;
    };
    // Each file breaks one rule, so the expected text shows which check answered. The non-ASCII
    // key is 3 letters, 2 bytes for the accented one and 3 digits, 8 bytes in all: the length is
    // right and only the character rule can refuse it. Its literal is split before the digits
    // because a hex escape takes in every hex digit that follows, and \xa9123 would be one
    // oversized escape.
    const Case cases[] = {
        {"short key", R"({"desKey": "abc"})", "'desKey' must be exactly 8"},
        {"long prefix", R"({"tokenPrefix": "123456789"})", "'tokenPrefix' must be exactly 8"},
        {"short suffix", R"({"tokenSuffix": "123456"})", "'tokenSuffix' must be exactly 7"},
        {"non-ASCII key", "{\"desKey\": \"caf\xc3\xa9" "123\"}", "'desKey'"},
        {"host with a path", R"({"statisticsHost": "evil.example/x?y"})", "'statisticsHost'"},
        {"bad port", R"({"leaderboardHost": "h:99999"})", "'leaderboardHost'"},
        {"ads host with a scheme", R"({"adsHost": "http://ads.example"})", "'adsHost' must be a host"},
        {"config host empty", R"({"remoteConfigHost": ""})", "'remoteConfigHost' must be a host"},
        {"empty ad id", R"({"admobAppId": ""})", "'admobAppId' must be 1 to 128"},
        {"ad id too long", "{\"admobBannerId\": \"" + std::string(129, 'b') + "\"}", "'admobBannerId' must be 1 to 128"},
        {"ad id with a line break", R"({"admobInterstitialId": "a\nb"})", "'admobInterstitialId'"},
        {"non-ASCII ad id", "{\"admobRewardVideoId\": \"vid\xc3\xa9o\"}", "'admobRewardVideoId'"},
        {"ad id not text", R"({"admobRewardVideoId": 7})", "'admobRewardVideoId'"},
        {"store page with a query", R"({"storePageUrl": "https://store.example/details?id=x"})", "'storePageUrl'"},
        {"store page not http", R"({"storePageUrl": "market://details"})", "'storePageUrl'"},
        {"policy page a file", R"({"privacyPolicyUrl": "file:///etc/passwd"})", "'privacyPolicyUrl'"},
        {"misspelt field", R"({"desKy": "12345678"})", "'desKy' is not a build setting"},
        {"wrong type", R"({"desKey": 12345678})", "'desKey'"},
        {"not an object", R"([1, 2])", "must be an object"},
        {"not JSON", R"({"desKey": )", "c.json"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.Write("c.json", c.json);
        BuildSettings s;
        std::string error;
        EXPECT_FALSE(BuildSettings::LoadFile(dir.File("c.json"), s, error)) << c.name;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
        // The digit run is part of several values above, such as the 9-character prefix and the
        // unquoted key, so an error that quotes the value would be caught here.
        EXPECT_EQ(error.find("123456"), std::string::npos) << c.name << ": a secret leaked into " << error;
        EXPECT_EQ(s.desKey, BuildSettings().desKey) << c.name << ": a failed load changes nothing";
    }
}

TEST(BuildSettingsTest, StartTakesTheGivenFileThenTheDataFolderThenTheDefaults) {
    TempDir dir;
    std::string error;
    // The same object goes through all the loads, so each step must replace the key set by the one
    // before.
    BuildSettings s;
    ASSERT_TRUE(BuildSettings::LoadForStart("", dir.path(), s, error)) << error;
    EXPECT_EQ(s.desKey, BuildSettings().desKey);

    dir.Write("config.json", R"({"desKey": "folder!!"})");
    ASSERT_TRUE(BuildSettings::LoadForStart("", dir.path(), s, error)) << error;
    EXPECT_EQ(s.desKey, "folder!!");

    dir.Write("given.json", R"({"desKey": "given!!!"})");
    // config.json is still in the folder, so this shows that the named file wins over it.
    ASSERT_TRUE(BuildSettings::LoadForStart(dir.File("given.json"), dir.path(), s, error)) << error;
    EXPECT_EQ(s.desKey, "given!!!");

    // The folder's valid config.json must not stand in for the missing file either.
    EXPECT_FALSE(BuildSettings::LoadForStart(dir.File("missing.json"), dir.path(), s, error))
        << "a named file that is not there is an error, not the defaults";
}

TEST(BuildSettingsTest, ASyntaxErrorInTheFileDoesNotEchoTheSecrets) {
    struct Case {
        const char* what;
        const char* text;
        // The part of the value that comes before the break, which a parser quoting its last token
        // would repeat. For the tab case that is just the four characters ahead of the tab.
        const char* secret;
    };
    // Each text breaks off inside a string value: JSON allows neither a raw line break nor a raw
    // tab there, and the last one simply ends. The failure therefore comes from parsing, before
    // any field can be checked by name.
    const Case cases[] = {
        {"closing quote forgotten", "{\"desKey\": \"Zq7#kW2!,\n\"tokenPrefix\": \"pelmora-\"}", "Zq7#kW2!"},
        {"tab inside the value", "{\"tokenPrefix\": \"s3cr\tPfx\"}", "s3cr"},
        {"text cut off", "{\"tokenSuffix\": \"Hid-7sx", "Hid-7sx"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.Write("config.json", c.text);
        BuildSettings out;
        std::string error;
        EXPECT_FALSE(BuildSettings::LoadFile(path, out, error)) << c.what;
        EXPECT_EQ(error.find(c.secret), std::string::npos) << c.what << ": " << error;
    }
}

}  // namespace
