// The desktop HTTP back end: libcurl's multi interface driven by one worker thread that
// this object owns. HttpClient::Default() makes the process's one instance; tests may make
// their own. Completion is published through each HttpTransfer's done flag, which the
// main thread polls once per frame.
#pragma once

#include <chrono>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/HttpClient.h"

class CurlHttpClient final : public IHttpClient {
public:
    CurlHttpClient();
    // Lets the requests already made finish for up to SHUTDOWN_GRACE (so the quit
    // event still goes out), then stops the worker and joins it; transfers still open
    // finish as transport failures ("Request aborted") so that nobody waits forever.
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    // Thread-safe.
    std::shared_ptr<HttpTransfer> Send(HttpRequest request) override;
    void Start(std::shared_ptr<HttpTransfer> transfer) override;

private:
    struct Active;
    void Run();
    void Begin(std::shared_ptr<HttpTransfer> transfer);
    void Finish(Active& active, int curlResult);

    void* _multi = nullptr;  // CURLM*, touched by the worker only after construction
    std::mutex _mutex;
    std::vector<std::shared_ptr<HttpTransfer>> _incoming;  // guarded by _mutex
    bool _stopping = false;                                 // guarded by _mutex
    std::chrono::steady_clock::time_point _stopDeadline;    // guarded by _mutex
    // How long the destructor lets requests already made finish (the quit event) before
    // it aborts them.
    static constexpr std::chrono::milliseconds SHUTDOWN_GRACE{1500};
    std::vector<std::unique_ptr<Active>> _active;           // worker only
    std::thread _worker;
};
