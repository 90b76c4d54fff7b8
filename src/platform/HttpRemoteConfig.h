// The remote-config SDK we ship: values served as one JSON object by pelmora-server's
// GET /config. FirebaseManager (through RemoteConfigSdk::Default) registers defaults,
// fetches once per start and activates; screens read the values through it. The last
// activated values are kept in a small file of the data folder, so a start whose fetch
// fails still answers what an earlier start fetched.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/JobQueue.h"
#include "platform/RemoteConfigSdk.h"

class IHttpClient;

class HttpRemoteConfig final : public IRemoteConfigSdk {
public:
    struct Settings {
        std::string host = "127.0.0.1:8787";  // "host" or "host:port"
        // Not owned; null: HttpClient::Default(), looked up by each FetchAsync.
        IHttpClient* http = nullptr;
        // Where the activated values are kept between starts; empty keeps them nowhere.
        std::string folder;
        long timeoutMs = 10000;
        // Threaded: fetches and completions on this object's worker thread; EventDriven:
        // on the main thread, in JobQueue::PumpAll.
        JobQueue::Mode mode = JobQueue::DEFAULT_MODE;
    };

    static constexpr const char* FILE_NAME = "remote_config.json";
    static constexpr std::size_t MAX_ANSWER_BYTES = std::size_t{64} << 10;
    static constexpr std::size_t MAX_KEYS = 100;
    static constexpr std::size_t MAX_KEY_BYTES = 128;
    static constexpr std::size_t MAX_TEXT_BYTES = 256;

    // Reads the values kept in settings.folder, if any, as the activated ones.
    HttpRemoteConfig();
    explicit HttpRemoteConfig(Settings settings);
    // A fetch still running ends as Cancelled (its completion runs in its job before this
    // returns) and the worker is joined; fetches still queued end as Cancelled too, here.
    ~HttpRemoteConfig() override;
    HttpRemoteConfig(const HttpRemoteConfig&) = delete;
    HttpRemoteConfig& operator=(const HttpRemoteConfig&) = delete;

    void SetDefaults(const std::vector<std::pair<std::string, double>>& defaults) override;
    // Main thread (a completion may call it too when settings.http is set). Returns at
    // once; the request, the wait and the completion run in a job of this object's queue,
    // never inside this call. There is no fetch cache: every fetch asks the server
    // (cacheExpirationSeconds is not read). A FetchAsync while a fetch runs queues a
    // second fetch that starts when the first has completed.
    void FetchAsync(double cacheExpirationSeconds, FetchCompletion completion) override;
    // Also writes the activated values to the folder (atomically), when there is one.
    bool ActivateFetched() override;
    ConfigValue GetValue(const std::string& key) const override;

    using Values = std::map<std::string, std::string>;
    // Checks an answer (or the kept file): a JSON object of at most MAX_KEYS keys of at
    // most MAX_KEY_BYTES bytes, each a finite number or a text of at most MAX_TEXT_BYTES
    // bytes. False with the reason in error; out is untouched then.
    static bool ParseValues(const std::string& text, Values& out, std::string& error);

    // Numbers as text, the same on every platform and in every locale: the shortest text
    // that reads back exactly (std::to_chars's), and one whole finite decimal number read
    // strictly (no hex, no inf or nan, no spaces; false otherwise). They use <charconv>
    // where the library has it for doubles; the Portable forms are the fallback, public
    // so that native tests hold them to the same answers.
    static std::string NumberText(double value);
    static bool ReadNumber(std::string_view text, double& out);
    static std::string PortableNumberText(double value);
    static bool PortableReadNumber(std::string_view text, double& out);

private:
    struct Pending {
        FetchCompletion completion;
        IHttpClient* http = nullptr;
    };
    // Takes the oldest queued fetch, runs it and completes it.
    Job<> RunNext();
    // One request and its wait; the fetched values go to _fetched on success.
    Job<FetchStatus> FetchOnce(IHttpClient& http, std::string& message);
    void LoadKept();
    void Keep(const Values& values) const;

    const Settings _settings;

    std::mutex _keepMutex;      // one writer of the kept file at a time
    mutable std::mutex _mutex;  // guards everything below but _jobs
    std::map<std::string, std::string> _defaults;
    Values _activated;
    Values _fetched;
    bool _hasFetched = false;
    std::vector<Pending> _queue;  // a job per entry is queued, unless stopping
    bool _stopping = false;
    JobQueue _jobs;  // last: stopped before the state its jobs use goes
};
