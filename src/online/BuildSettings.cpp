/*
 * Loads the hosts, addresses, ad ids and secret texts a build runs with, checks them, and holds
 * the current set for the whole process. LoadForStart picks the source: an explicit path, else the
 * file in the data folder, else the values the caller already put in out. LoadFile works on a copy
 * and hands it over only when reading and Validate both succeed. Neither of them installs the
 * result; Current() changes only through SetCurrent.
 */
#include "online/BuildSettings.h"

#include <sys/stat.h>

#include <cctype>
#include <vector>

#include "platform/DataFile.h"
#include "platform/UrlOpener.h"

namespace {

BuildSettings g_current;

bool IsHost(const std::string& host) {
    if (host.empty()) return false;
    const std::size_t colon = host.find(':');
    const std::string name = host.substr(0, colon);
    if (name.empty()) return false;
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
    }
    if (colon == std::string::npos) return true;
    const std::string port = host.substr(colon + 1);
    // Five digits at most keep std::stol within range, so it cannot throw; 99999 gets this far and
    // is refused by the range test below.
    if (port.empty() || port.size() > 5) return false;
    for (char c : port) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    const long p = std::stol(port);
    return p >= 1 && p <= 65535;
}

// Refuses control characters and the bytes of multi-byte UTF-8 characters, so in a text that
// passes, size() is the number of characters. An empty text passes; the callers check the length
// themselves.
bool IsPrintableAscii(const std::string& s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) return false;
    }
    return true;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

// Returns a reference to the shared object, not a copy: a caller that keeps it sees the values
// change at the next SetCurrent.
const BuildSettings& BuildSettings::Current() { return g_current; }
void BuildSettings::SetCurrent(const BuildSettings& settings) { g_current = settings; }

bool BuildSettings::Validate(std::string& error) const {
    // Problems are collected instead of returning at the first, so one run names every bad
    // setting, joined with "; ".
    std::vector<std::string> problems;
    if (!IsHost(statisticsHost)) problems.push_back("'statisticsHost' must be a host or host:port");
    if (!IsHost(leaderboardHost)) problems.push_back("'leaderboardHost' must be a host or host:port");
    if (!IsHost(adsHost)) problems.push_back("'adsHost' must be a host or host:port");
    if (!IsHost(remoteConfigHost)) problems.push_back("'remoteConfigHost' must be a host or host:port");
    if (!IsHost(identityHost)) problems.push_back("'identityHost' must be a host or host:port");
    if (!UrlOpener::IsOpenable(storePageUrl) || storePageUrl.find_first_of("?#") != std::string::npos) {
        problems.push_back("'storePageUrl' must be an http(s) address without a query");
    }
    if (!UrlOpener::IsOpenable(privacyPolicyUrl)) problems.push_back("'privacyPolicyUrl' must be an http(s) address");
    struct AdId {
        const char* name;
        const std::string& value;
    };
    for (const AdId& id : {AdId{"admobAppId", admobAppId}, AdId{"admobInterstitialId", admobInterstitialId},
                           AdId{"admobRewardVideoId", admobRewardVideoId}, AdId{"admobBannerId", admobBannerId}}) {
        if (id.value.empty() || static_cast<int>(id.value.size()) > MAX_AD_ID_LENGTH || !IsPrintableAscii(id.value)) {
            problems.push_back(std::string("'") + id.name + "' must be 1 to " + std::to_string(MAX_AD_ID_LENGTH) +
                               " printable ASCII characters");
        }
    }
    struct Secret {
        const char* name;
        const std::string& value;
        int length;
    };
    // The values themselves are never put into the message.
    for (const Secret& s : {Secret{"desKey", desKey, DES_KEY_LENGTH}, Secret{"tokenPrefix", tokenPrefix, TOKEN_PREFIX_LENGTH},
                            Secret{"tokenSuffix", tokenSuffix, TOKEN_SUFFIX_LENGTH}}) {
        // The length is exact and counted in bytes; the message gives the size found, which helps
        // to spot a stray space without showing the text.
        if (static_cast<int>(s.value.size()) != s.length || !IsPrintableAscii(s.value)) {
            problems.push_back(std::string("'") + s.name + "' must be exactly " + std::to_string(s.length) +
                               " printable ASCII characters (it has " + std::to_string(s.value.size()) + " bytes)");
        }
    }
    error.clear();
    for (const auto& p : problems) error += (error.empty() ? "" : "; ") + p;
    return problems.empty();
}

bool BuildSettings::LoadFile(const std::string& path, BuildSettings& out, std::string& error) {
    DataFile file;
    // Set before Load, so that it already applies to errors from loading; the file may hold the
    // secret texts.
    file.HideTextInErrors();
    // Starts from the caller's values, so a key absent from the file keeps its value and a file
    // may set just one host. On failure the copy is dropped and out stays untouched.
    BuildSettings read = out;
    if (file.Load(path)) {
        struct Field {
            const char* name;
            std::string* target;
            bool secret;
        };
        const Field fields[] = {
            {"statisticsHost", &read.statisticsHost, false},
            {"leaderboardHost", &read.leaderboardHost, false},
            {"adsHost", &read.adsHost, false},
            {"remoteConfigHost", &read.remoteConfigHost, false},
            {"identityHost", &read.identityHost, false},
            {"storePageUrl", &read.storePageUrl, false},
            {"privacyPolicyUrl", &read.privacyPolicyUrl, false},
            {"admobAppId", &read.admobAppId, false},
            {"admobInterstitialId", &read.admobInterstitialId, false},
            {"admobRewardVideoId", &read.admobRewardVideoId, false},
            {"admobBannerId", &read.admobBannerId, false},
            {"desKey", &read.desKey, true},
            {"tokenPrefix", &read.tokenPrefix, true},
            {"tokenSuffix", &read.tokenSuffix, true},
        };
        for (const Field& f : fields) {
            if (!file.Has(f.name)) continue;
            if (f.secret) {
                file.root().ReadSecret(f.name, *f.target);
            } else {
                file.Read(f.name, *f.target);
            }
        }
        if (!file.root().IsObject()) file.AddError("", "must be an object");
        // An unknown key is an error, because a misspelt one such as "adHost" would otherwise
        // leave adsHost at its old value unnoticed.
        for (const std::string& key : file.root().MemberNames()) {
            bool known = false;
            for (const Field& f : fields) known = known || key == f.name;
            if (!known) file.AddError(key, "is not a build setting");
        }
        std::string invalid;
        // Checks the merged set, so a bad value that came in with out fails as well. Skipped after
        // earlier errors, when fields may not have been read.
        if (file.ok() && !read.Validate(invalid)) file.AddError("", invalid);
    }
    error = file.FormatErrors();
    if (!file.ok()) return false;
    out = read;
    return true;
}

bool BuildSettings::LoadForStart(const std::string& configPath, const std::string& dataFolder, BuildSettings& out,
                                 std::string& error) {
    // The first source found is final: if the named file, or an existing one in the data folder,
    // fails to load, the error is returned and no later source is tried.
    if (!configPath.empty()) return LoadFile(configPath, out, error);
    const std::string inFolder = dataFolder.empty() ? "" : dataFolder + "/" + FILE_NAME;
    if (!inFolder.empty() && FileExists(inFolder)) return LoadFile(inFolder, out, error);
    // No file to read: out keeps the caller's values, which must pass the same checks.
    return out.Validate(error);
}
