// Settings fixed per build: the statistics, leaderboard, house-ad, remote-config and
// identity hosts, the ad network's application and ad-unit identifiers, and the leaderboard's
// shared cipher key and token constants. Read once at start (--config FILE, else the data
// folder's config.json, else the compiled defaults, which point at the local companion
// server); the companion server reads the same file format. The key and token constants
// are secrets: never log or show them.
#pragma once

#include <string>

struct BuildSettings {
    static constexpr const char* FILE_NAME = "config.json";
    static constexpr int DES_KEY_LENGTH = 8;
    static constexpr int TOKEN_PREFIX_LENGTH = 8;
    static constexpr int TOKEN_SUFFIX_LENGTH = 7;

    // "host" or "host:port"; the paths are the protocol's own.
    std::string statisticsHost = "127.0.0.1:8787";
    std::string leaderboardHost = "127.0.0.1:8787";
    std::string adsHost = "127.0.0.1:8787";
    std::string remoteConfigHost = "127.0.0.1:8787";
    std::string identityHost = "127.0.0.1:8787";  // the social login's accounts
    // Pages the menu opens in the browser: http(s) addresses. The store page gets
    // "?id=" and the application's id, so it has no query of its own.
    std::string storePageUrl = "https://play.google.com/store/apps/details";
    std::string privacyPolicyUrl = "http://127.0.0.1:8787/privacy";
    // The ad network's identifiers: 1 to MAX_AD_ID_LENGTH printable ASCII characters.
    static constexpr int MAX_AD_ID_LENGTH = 128;
    std::string admobAppId = "pelmora-house-app";
    std::string admobInterstitialId = "pelmora-interstitial";
    std::string admobRewardVideoId = "pelmora-rewarded";
    std::string admobBannerId = "pelmora-banner";
    // ASCII, of exactly the lengths above; the server must hold the same values.
    std::string desKey = "pElm0ra!";
    std::string tokenPrefix = "pelmora-";
    std::string tokenSuffix = "-server";

    // The settings in force; the defaults until SetCurrent.
    static const BuildSettings& Current();
    static void SetCurrent(const BuildSettings& settings);

    // False with a message naming the field when a host is not a plain host[:port], an ad
    // identifier is empty, too long or not printable ASCII, or a secret has the wrong
    // length or a non-printable or non-ASCII character.
    bool Validate(std::string& error) const;

    // Reads a JSON object whose fields (the names of the members above: "statisticsHost",
    // "leaderboardHost", "adsHost", "remoteConfigHost", "identityHost", "storePageUrl", "privacyPolicyUrl", "admobAppId", "admobInterstitialId",
    // "admobRewardVideoId", "admobBannerId", "desKey", "tokenPrefix", "tokenSuffix")
    // override the defaults; a field left out keeps its
    // default, an unknown field is an error (a misspelt key must not pass silently).
    // False with every problem named by file and field; out is untouched then.
    static bool LoadFile(const std::string& path, BuildSettings& out, std::string& error);

    // The settings for this start: configPath when given (it must exist), else
    // dataFolder/config.json when that exists, else the defaults.
    static bool LoadForStart(const std::string& configPath, const std::string& dataFolder, BuildSettings& out,
                             std::string& error);
};
