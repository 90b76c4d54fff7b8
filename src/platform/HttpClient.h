// The platform's HTTP client seen by the game: a request description, the transfer it
// becomes, and the client interface that runs transfers in the background. The online
// layer (NetworkManager) talks to the process's client through HttpClient::Default();
// CurlHttpClient is the desktop back end, and another back end can replace it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// One part of a multipart/form-data body. An empty fileName sends a plain field; an
// empty contentType leaves the part's type to the client. There is deliberately no
// two-text constructor, so that a braced {{"name", "value"}} always means form fields.
struct MultipartSection {
    MultipartSection(std::string name, std::string data, std::string fileName, std::string contentType = {})
        : name(std::move(name)), data(std::move(data)), fileName(std::move(fileName)),
          contentType(std::move(contentType)) {}

    std::string name;
    std::string data;  // bytes, sent unchanged
    std::string fileName;
    std::string contentType;
};

// What to send. The client adds no headers of its own beyond what the protocol needs.
struct HttpRequest {
    enum class Method { Get, Post, Put };
    enum class BodyKind { None, Raw, Multipart };

    // Answers are held in memory whole, so each has a cap: a few MiB for texts and data,
    // more for pictures and sounds.
    static constexpr std::size_t MAX_DATA_RESPONSE_BYTES = std::size_t{4} << 20;
    static constexpr std::size_t MAX_MEDIA_RESPONSE_BYTES = std::size_t{16} << 20;

    Method method = Method::Get;
    std::string url;  // sent as given: callers escape their own query values
    BodyKind bodyKind = BodyKind::None;
    std::string body;         // for Raw: bytes, sent unchanged
    std::string contentType;  // for Raw: empty sends no Content-Type header
    std::vector<MultipartSection> sections;  // for Multipart
    // Whole-transfer limit in milliseconds; 0 waits as long as the connection lives.
    long timeoutMs = 0;
    // An answer whose body would pass this many bytes is cut off and ends as a transport
    // failure (error: "Answer larger than N bytes; refused"), with no body.
    std::size_t maxResponseBytes = MAX_DATA_RESPONSE_BYTES;
};

enum class HttpOutcome {
    Success,           // a response with a status below 400
    TransportFailure,  // no usable response: no connection, name resolution, time-out,
                       // abort, an answer over the request's size cap
    HttpError,         // a response with a status of 400 or above
};

struct HttpResponse {
    HttpOutcome outcome = HttpOutcome::TransportFailure;
    long status = 0;    // 0 without a response
    std::string body;   // bytes as received, also on HTTP errors
    // Empty on success. For transport failures the client's text ("Timeout was
    // reached"); for HTTP errors the status line ("HTTP/1.1 404 Not Found").
    std::string error;
};

// One request in flight. Shared by the caller and the client's worker, so either may let
// go first. The worker fills the response and then sets done; the caller reads the
// response only after done() has returned true, from any one thread. A caller that holds
// the only reference to a finished transfer may Reuse it for its next request, keeping
// its strings' storage, so that frequent requests need not allocate on the caller's thread.
class HttpTransfer {
public:
    explicit HttpTransfer(HttpRequest request) : request(std::move(request)) {}

    bool done() const { return _done.load(std::memory_order_acquire); }
    // Blocks the calling thread until done or the limit passes; true once done. For
    // worker threads that wait on a transfer instead of polling it every frame.
    bool WaitFor(std::chrono::milliseconds limit) {
        std::unique_lock lock(_waitMutex);
        return _doneChanged.wait_for(lock, limit, [this] { return done(); });
    }
    const HttpResponse& response() const { return _response; }
    // Runs then once, when the transfer is done: on the thread that finishes it, or at
    // once on the caller's thread if it already is. One continuation per transfer. For
    // platforms without threads, where nothing may block in WaitFor.
    void OnDone(std::function<void()> then) {
        {
            std::lock_guard lock(_waitMutex);
            if (!done()) {
                _then = std::move(then);
                return;
            }
        }
        then();
    }

    // For the sole owner of a finished transfer (use_count() == 1): back to not done with
    // an empty response; the request is the caller's to refill before IHttpClient::Start.
    void Reuse() {
        _done.store(false, std::memory_order_relaxed);
        _response.outcome = HttpOutcome::TransportFailure;
        _response.status = 0;
        _response.body.clear();
        _response.error.clear();
        _then = nullptr;
    }

    // For back ends: the request as sent (read only once started), the response under
    // construction, and the one call that publishes it.
    HttpRequest request;
    HttpResponse& responseForWorker() { return _response; }
    void MarkDone() {
        std::function<void()> then;
        {
            // Under the waiters' lock, so a waiter cannot miss the wake-up between its
            // check and its sleep.
            std::lock_guard lock(_waitMutex);
            _done.store(true, std::memory_order_release);
            then.swap(_then);
        }
        _doneChanged.notify_all();
        if (then) then();
    }

private:
    HttpResponse _response;
    std::atomic<bool> _done{false};
    std::mutex _waitMutex;
    std::condition_variable _doneChanged;
    std::function<void()> _then;  // guarded by _waitMutex
};

class IHttpClient {
public:
    virtual ~IHttpClient() = default;
    // Returns at once with the transfer, never null; it finishes later on its own. A
    // client being destroyed finishes its open transfers as transport failures.
    virtual std::shared_ptr<HttpTransfer> Send(HttpRequest request) = 0;
    // Runs a transfer the caller made or reuses, the same way. The back ends queue it
    // as it is; this fallback, for clients that only know Send, relays a copy.
    virtual void Start(std::shared_ptr<HttpTransfer> transfer);
};

// A client with no network: every request ends at once as a transport failure with
// OFFLINE_ERROR. Runs that must not reach a server (headless tests and bots) use it.
class OfflineHttpClient : public IHttpClient {
public:
    static constexpr const char* OFFLINE_ERROR = "offline: this run sends nothing";
    std::shared_ptr<HttpTransfer> Send(HttpRequest request) override;
    void Start(std::shared_ptr<HttpTransfer> transfer) override;
};

class HttpClient {
public:
    // The process's client: the one set by SetDefault, else a CurlHttpClient made on first
    // use and shut down (worker joined) at exit. Main thread.
    static IHttpClient& Default();
    // Not owned; it must outlive its use as the default. Null restores the built-in one.
    static void SetDefault(IHttpClient* client);
};
