// The browser's HTTP back end: every request is one emscripten_fetch (an XMLHttpRequest
// underneath). HttpClient::Default() makes it on the web in place of CurlHttpClient.
// There are no threads: the browser calls back on the main thread between frames, and
// the callbacks fill the response and call MarkDone (which runs a transfer's OnDone).
#pragma once

#include <memory>
#include <vector>

#include "platform/HttpClient.h"

struct emscripten_fetch_t;

class FetchHttpClient final : public IHttpClient {
public:
    // What a transport failure says: the browser does not tell why a request failed
    // (no connection, a refused CORS check, a bad certificate all look the same).
    static constexpr const char* FAILED_TEXT = "Request failed (the browser gives no reason)";
    static constexpr const char* TIMEOUT_TEXT = "Timeout was reached";
    static constexpr const char* ABORTED_TEXT = "Request aborted";
    static constexpr const char* NO_BROWSER_TEXT = "no browser to send requests with";

    FetchHttpClient();
    // Aborts the requests still open; they finish as transport failures (ABORTED_TEXT).
    ~FetchHttpClient() override;
    FetchHttpClient(const FetchHttpClient&) = delete;
    FetchHttpClient& operator=(const FetchHttpClient&) = delete;

    // Main thread.
    std::shared_ptr<HttpTransfer> Send(HttpRequest request) override;
    void Start(std::shared_ptr<HttpTransfer> transfer) override;

private:
    struct Active;
    static void OnSuccess(emscripten_fetch_t* fetch);
    static void OnError(emscripten_fetch_t* fetch);
    static void OnProgress(emscripten_fetch_t* fetch);
    // Publishes the response, closes the fetch unless it is being closed already, and
    // forgets it.
    void Finish(Active& active, emscripten_fetch_t* fetch);

    std::vector<std::unique_ptr<Active>> _active;
};
