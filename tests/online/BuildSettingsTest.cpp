#include <gtest/gtest.h>

#include "online/BuildSettings.h"
#include "support/TempDir.h"

namespace {

TEST(BuildSettingsTest, DefaultsAreValidAndPointAtTheLocalServer) {
    BuildSettings s;
    std::string error;
    EXPECT_TRUE(s.Validate(error)) << error;
    EXPECT_EQ(s.statisticsHost.rfind("127.0.0.1", 0), 0u);
}

TEST(BuildSettingsTest, FileOverridesWhatItNamesAndKeepsTheRest) {
    TempDir dir;
    dir.Write("c.json", R"({"leaderboardHost": "scores.example:9000", "desKey": "12345678"})");
    BuildSettings s;
    std::string error;
    ASSERT_TRUE(BuildSettings::LoadFile(dir.File("c.json"), s, error)) << error;
    EXPECT_EQ(s.leaderboardHost, "scores.example:9000");
    EXPECT_EQ(s.desKey, "12345678");
    EXPECT_EQ(s.tokenSuffix, BuildSettings().tokenSuffix);
}

TEST(BuildSettingsTest, BadFilesAreClearErrorsThatNeverShowTheSecrets) {
    struct Case {
        const char* name;
        const char* json;
        const char* expected;
    };
    const Case cases[] = {
        {"short key", R"({"desKey": "abc"})", "'desKey' must be exactly 8"},
        {"long prefix", R"({"tokenPrefix": "123456789"})", "'tokenPrefix' must be exactly 8"},
        {"short suffix", R"({"tokenSuffix": "123456"})", "'tokenSuffix' must be exactly 7"},
        {"non-ASCII key", "{\"desKey\": \"caf\xc3\xa9" "123\"}", "'desKey'"},
        {"host with a path", R"({"statisticsHost": "evil.example/x?y"})", "'statisticsHost'"},
        {"bad port", R"({"leaderboardHost": "h:99999"})", "'leaderboardHost'"},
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
        EXPECT_EQ(error.find("123456"), std::string::npos) << c.name << ": a secret leaked into " << error;
        EXPECT_EQ(s.desKey, BuildSettings().desKey) << c.name << ": a failed load changes nothing";
    }
}

TEST(BuildSettingsTest, StartTakesTheGivenFileThenTheDataFolderThenTheDefaults) {
    TempDir dir;
    std::string error;
    BuildSettings s;
    ASSERT_TRUE(BuildSettings::LoadForStart("", dir.path(), s, error)) << error;
    EXPECT_EQ(s.desKey, BuildSettings().desKey);

    dir.Write("config.json", R"({"desKey": "folder!!"})");
    ASSERT_TRUE(BuildSettings::LoadForStart("", dir.path(), s, error)) << error;
    EXPECT_EQ(s.desKey, "folder!!");

    dir.Write("given.json", R"({"desKey": "given!!!"})");
    ASSERT_TRUE(BuildSettings::LoadForStart(dir.File("given.json"), dir.path(), s, error)) << error;
    EXPECT_EQ(s.desKey, "given!!!");

    EXPECT_FALSE(BuildSettings::LoadForStart(dir.File("missing.json"), dir.path(), s, error))
        << "a named file that is not there is an error, not the defaults";
}

TEST(BuildSettingsTest, ASyntaxErrorInTheFileDoesNotEchoTheSecrets) {
    struct Case {
        const char* what;
        const char* text;
        const char* secret;
    };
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
