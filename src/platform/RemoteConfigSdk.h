// The remote-configuration SDK: defaults registered by the game, a fetch of the remote
// values, their activation, and values read by key. The fetch's completion may run on a
// thread other than the main thread. HttpRemoteConfig (values served by pelmora-server)
// is the one we ship.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

class ConfigValue {
public:
    enum class Source { Static, Default, Remote };  // Static: no default and nothing fetched

    ConfigValue() = default;
    ConfigValue(std::string text, Source source) : _text(std::move(text)), _source(source) {}

    // The value as a number; a text that is not a number reads as 0.
    double DoubleValue() const;
    const std::string& StringValue() const { return _text; }
    Source source() const { return _source; }

private:
    std::string _text;
    Source _source = Source::Static;
};

enum class FetchStatus { Success, Failure, Cancelled };

class IRemoteConfigSdk {
public:
    virtual ~IRemoteConfigSdk() = default;
    using FetchCompletion = std::function<void(FetchStatus status, const std::string& message)>;

    virtual void SetDefaults(const std::vector<std::pair<std::string, double>>& defaults) = 0;
    // cacheExpirationSeconds 0: always ask the server. The completion runs once, on any
    // thread; a Success holds fetched values until ActivateFetched.
    virtual void FetchAsync(double cacheExpirationSeconds, FetchCompletion completion) = 0;
    // Makes the last fetched values the ones GetValue answers; false when there were none.
    virtual bool ActivateFetched() = 0;
    // Activated remote value, else the default, else a Static empty value. Any thread.
    virtual ConfigValue GetValue(const std::string& key) const = 0;
};

class RemoteConfigSdk {
public:
    static IRemoteConfigSdk& Default();
    static void SetDefault(IRemoteConfigSdk* sdk);
};
