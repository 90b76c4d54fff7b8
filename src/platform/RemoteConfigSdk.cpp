#include "platform/RemoteConfigSdk.h"

#include <string_view>

#include "platform/DataFolder.h"
#include "platform/HttpClient.h"
#include "platform/HttpRemoteConfig.h"

namespace {
IRemoteConfigSdk* g_sdk = nullptr;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
}  // namespace

double ConfigValue::DoubleValue() const {
    // The whole text must be one finite decimal number: "12abc", "nan", "inf" and hex
    // read as 0, like any other text.
    const char* begin = _text.data();
    const char* end = begin + _text.size();
    while (begin < end && IsSpace(*begin)) ++begin;
    while (end > begin && IsSpace(end[-1])) --end;
    double value = 0.0;
    if (!HttpRemoteConfig::ReadNumber(std::string_view(begin, static_cast<std::size_t>(end - begin)), value)) return 0.0;
    return value;
}

IRemoteConfigSdk& RemoteConfigSdk::Default() {
    if (g_sdk) return *g_sdk;
    // The HTTP client's default is made first so that it is destroyed after this one,
    // whose worker may still be waiting on it at exit.
    IHttpClient& http = HttpClient::Default();
    static HttpRemoteConfig builtIn([&http] {
        HttpRemoteConfig::Settings settings;
        // An offline run (headless tests, bots) fetches nothing and must not answer what
        // the player's game fetched earlier either: its results depend on seed and input.
        if (!dynamic_cast<OfflineHttpClient*>(&http)) settings.folder = DataFolder::Path();
        return settings;
    }());
    return builtIn;
}

void RemoteConfigSdk::SetDefault(IRemoteConfigSdk* sdk) { g_sdk = sdk; }
