/*
 * Turns queued requests into libcurl transfers on one worker thread. Start puts a transfer in
 * _incoming under _mutex and wakes the worker. Run then takes the whole batch, Begin builds an
 * Active for each transfer and adds it to the multi handle, and Finish fills in the response when
 * libcurl reports the end. MarkDone comes after the last write to a response, because the reading
 * thread may use it from then on. The destructor sets the stop flag, joins the worker and
 * completes whatever is left.
 */
#include "platform/CurlHttpClient.h"

#include <algorithm>
#include <chrono>

#include <curl/curl.h>

#include <string>


namespace {

// libcurl's global state is set up once, with the first client, and torn down with the
// last, so the process leaves nothing behind at exit.
std::mutex g_globalMutex;
int g_globalUsers = 0;

// The lock is held through curl_global_init, so a second client made at the same moment waits
// until the setup is complete. The first caller sees a count of 0 and does the setup.
void AcquireCurlGlobal() {
    std::lock_guard<std::mutex> lock(g_globalMutex);
    if (g_globalUsers++ == 0) curl_global_init(CURL_GLOBAL_DEFAULT);
}

void ReleaseCurlGlobal() {
    std::lock_guard<std::mutex> lock(g_globalMutex);
    if (--g_globalUsers == 0) curl_global_cleanup();
}

constexpr const char* ABORTED_TEXT = "Request aborted";

// The header keeps the handle as void*, so that its includers need no curl headers.
CURLM* Multi(void* p) { return static_cast<CURLM*>(p); }

}  // namespace

// One transfer in progress. libcurl holds this object's address as callback data and private
// pointer, so it must not move; _active therefore stores unique_ptrs, which may shift while the
// object stays put.
struct CurlHttpClient::Active {
    std::shared_ptr<HttpTransfer> transfer;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    curl_mime* mime = nullptr;
    std::string statusLine;  // the last "HTTP/..." line seen: redirects replace it
    bool tooLarge = false;    // the body passed the request's cap and was cut off

    // The easy handle goes first because it still refers to the header list and the mime tree. It
    // must be out of the multi handle by then. Both free functions accept null, so a partly built
    // entry cleans up too.
    ~Active() {
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
        curl_mime_free(mime);
    }

    // Called by libcurl on the worker, inside curl_multi_perform, once per piece of body.
    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Active*>(user);
        std::string& body = self->transfer->responseForWorker().body;
        const size_t length = size * count;
        // The cap is inclusive: with a cap of 1000 and 900 bytes held, a piece of 100 is kept and
        // a piece of 101 ends the transfer.
        if (body.size() + length > self->transfer->request.maxResponseBytes) {
            self->tooLarge = true;
            return 0;  // anything but length makes libcurl end the transfer
        }
        body.append(data, length);
        return length;
    }

    // libcurl passes one header line per call, without a terminating zero, hence the view with an
    // explicit length.
    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Active*>(user);
        const size_t length = size * count;
        std::string_view line(data, length);
        if (line.substr(0, 5) == "HTTP/") {
            // Cuts the line ending and trailing blanks, so "HTTP/2 404 \r\n" is kept as "HTTP/2
            // 404" and can serve as error text.
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) {
                line.remove_suffix(1);
            }
            self->statusLine.assign(line);
        }
        return length;
    }
};

CurlHttpClient::CurlHttpClient() {
    AcquireCurlGlobal();
    _multi = curl_multi_init();
    // Started last, since Run uses _multi at once.
    _worker = std::thread([this] { Run(); });
}

CurlHttpClient::~CurlHttpClient() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
        _stopDeadline = std::chrono::steady_clock::now() + SHUTDOWN_GRACE;
    }
    // Ends a poll that could otherwise sleep for up to a second before the worker saw _stopping.
    curl_multi_wakeup(Multi(_multi));
    _worker.join();

    // The worker has been joined, so its private list and _incoming can be used here without the
    // lock. Each easy handle leaves the multi handle before clear() destroys it.
    for (auto& active : _active) {
        curl_multi_remove_handle(Multi(_multi), active->easy);
        HttpResponse& r = active->transfer->responseForWorker();
        r.outcome = HttpOutcome::TransportFailure;
        r.error = ABORTED_TEXT;
        active->transfer->MarkDone();
    }
    _active.clear();
    // Transfers queued too late for the worker to take; they never got a curl handle.
    for (auto& transfer : _incoming) {
        transfer->responseForWorker().error = ABORTED_TEXT;
        transfer->MarkDone();
    }
    _incoming.clear();
    // The multi handle is released after its easy handles, and libcurl's global state after both.
    curl_multi_cleanup(Multi(_multi));
    ReleaseCurlGlobal();
}

std::shared_ptr<HttpTransfer> CurlHttpClient::Send(HttpRequest request) {
    auto transfer = std::make_shared<HttpTransfer>(std::move(request));
    Start(transfer);
    return transfer;
}

void CurlHttpClient::Start(std::shared_ptr<HttpTransfer> transfer) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _incoming.push_back(std::move(transfer));
    }
    // A wake-up sent while the worker is not polling makes its next poll return at once, so a
    // request queued just before the sleep is not delayed.
    curl_multi_wakeup(Multi(_multi));
}

void CurlHttpClient::Run() {
    std::vector<std::shared_ptr<HttpTransfer>> starting;
    for (;;) {
        bool stopping = false;
        std::chrono::steady_clock::time_point deadline;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            stopping = _stopping;
            deadline = _stopDeadline;
            // Requests made just before shutdown (the quit event) still go out, within
            // the grace period.
            if (stopping && (std::chrono::steady_clock::now() >= deadline || (_incoming.empty() && _active.empty()))) break;
            // Swapping takes the whole batch and leaves _incoming empty, so callers of Start are
            // not blocked while Begin sets up handles.
            starting.swap(_incoming);
        }
        for (auto& transfer : starting) Begin(std::move(transfer));
        starting.clear();

        int running = 0;
        curl_multi_perform(Multi(_multi), &running);
        int left = 0;
        // One perform call can complete several transfers, so the queue is read until it is empty.
        while (CURLMsg* msg = curl_multi_info_read(Multi(_multi), &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            // The message dies with the handle: read it before finishing.
            const CURLcode result = msg->data.result;
            Active* active = nullptr;
            // Gets back the Active that Begin stored with CURLOPT_PRIVATE.
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&active));
            if (active) Finish(*active, result);
        }
        // Sleeps until a socket is ready, libcurl's own next deadline, or a wake-up from
        // Send or the destructor.
        int waitMs = 1000;
        if (stopping) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // With 300 ms of grace left the poll lasts at most 300 ms. A deadline already passed
            // gives 1 ms, never a negative wait, and the next pass leaves the loop.
            waitMs = static_cast<int>(std::max<long long>(1, std::min<long long>(waitMs, left.count())));
        }
        curl_multi_poll(Multi(_multi), nullptr, 0, waitMs, nullptr);
    }
}

// Runs on the worker. If setup fails, the transfer is marked done here with an error and never
// enters _active; owned then frees whatever was built.
void CurlHttpClient::Begin(std::shared_ptr<HttpTransfer> transfer) {
    auto owned = std::make_unique<Active>();
    Active& a = *owned;
    a.transfer = std::move(transfer);
    a.easy = curl_easy_init();
    if (!a.easy) {
        HttpResponse& r = a.transfer->responseForWorker();
        r.error = curl_easy_strerror(CURLE_OUT_OF_MEMORY);
        a.transfer->MarkDone();
        return;
    }
    const HttpRequest& req = a.transfer->request;
    CURL* e = a.easy;
    curl_easy_setopt(e, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, &a);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Active::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &a);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Active::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &a);
    // Keeps libcurl from using signals for timeouts, which does not suit a process with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 32L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // The loopback never goes through a proxy from the environment.
    curl_easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    // Zero or less sets no limit on the total time.
    if (req.timeoutMs > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, req.timeoutMs);
    // Refused before the body when the answer announces its length; OnBody holds the cap
    // for answers that do not.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(req.maxResponseBytes));

    switch (req.method) {
    case HttpRequest::Method::Get: curl_easy_setopt(e, CURLOPT_HTTPGET, 1L); break;
    case HttpRequest::Method::Post: curl_easy_setopt(e, CURLOPT_POST, 1L); break;
    // This changes only the method word; the body options below make libcurl send the data.
    case HttpRequest::Method::Put: curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "PUT"); break;
    }
    if (req.method != HttpRequest::Method::Get) {
        // libcurl would otherwise hold back larger bodies for a 100-continue answer.
        a.headers = curl_slist_append(a.headers, "Expect:");
        if (req.bodyKind == HttpRequest::BodyKind::Multipart) {
            a.mime = curl_mime_init(e);
            for (const MultipartSection& s : req.sections) {
                curl_mimepart* part = curl_mime_addpart(a.mime);
                curl_mime_name(part, s.name.c_str());
                // The explicit size lets a section hold zero bytes, and libcurl copies the data.
                curl_mime_data(part, s.data.data(), s.data.size());
                if (!s.fileName.empty()) curl_mime_filename(part, s.fileName.c_str());
                if (!s.contentType.empty()) curl_mime_type(part, s.contentType.c_str());
            }
            curl_easy_setopt(e, CURLOPT_MIMEPOST, a.mime);
        } else {
            // The body lives in the transfer, which this entry keeps alive.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, req.body.data());
            // "Content-Type:" with no value removes libcurl's form default.
            const std::string header = "Content-Type:" + (req.contentType.empty() ? "" : " " + req.contentType);
            a.headers = curl_slist_append(a.headers, header.c_str());
        }
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, a.headers);
    }

    if (curl_multi_add_handle(Multi(_multi), e) != CURLM_OK) {
        HttpResponse& r = a.transfer->responseForWorker();
        r.error = "Could not start the request";
        a.transfer->MarkDone();
        return;
    }
    _active.push_back(std::move(owned));
}

// Runs on the worker and destroys a, so the caller must not use the entry afterwards.
void CurlHttpClient::Finish(Active& a, int curlResult) {
    HttpResponse& r = a.transfer->responseForWorker();
    const auto result = static_cast<CURLcode>(curlResult);
    // The flag is tested first because a stop from OnBody reaches this point as a plain write
    // error.
    if (a.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        r.outcome = HttpOutcome::TransportFailure;
        r.status = 0;
        // Drops the partial body and its memory, so the reader gets no cut-off answer.
        r.body.clear();
        r.body.shrink_to_fit();
        r.error = "Answer larger than " + std::to_string(a.transfer->request.maxResponseBytes) + " bytes; refused";
    } else if (result != CURLE_OK) {
        r.outcome = HttpOutcome::TransportFailure;
        r.error = curl_easy_strerror(result);
    } else {
        long status = 0;
        curl_easy_getinfo(a.easy, CURLINFO_RESPONSE_CODE, &status);
        r.status = status;
        // To libcurl a 404 is a completed transfer with CURLE_OK, so status codes are sorted here.
        // The error is then the status line, such as "HTTP/1.1 404 Not Found", or "HTTP 404" if
        // none was seen.
        if (status >= 400) {
            r.outcome = HttpOutcome::HttpError;
            r.error = a.statusLine.empty() ? "HTTP " + std::to_string(status) : a.statusLine;
        } else {
            r.outcome = HttpOutcome::Success;
        }
    }
    curl_multi_remove_handle(Multi(_multi), a.easy);
    // Erasing the entry destroys a and its share, so this copy keeps the transfer alive until
    // MarkDone.
    const std::shared_ptr<HttpTransfer> transfer = a.transfer;
    for (auto it = _active.begin(); it != _active.end(); ++it) {
        if (it->get() == &a) {
            _active.erase(it);
            break;
        }
    }
    // Published last: the reader may drop its share at once.
    transfer->MarkDone();
}
