/*
 * Runs ad jobs on a queue and hands their completions to the main thread through a separate list
 * guarded by a mutex. Loading an advert chains awaited steps: LoadFill asks the server, checks the
 * answer and then awaits LoadPicture, and both send through Fetch and wrap its error text in their
 * own words. Stopping sets a flag under the same mutex, after which new jobs, results and events
 * are dropped.
 */
#include "platform/ads/HouseAdWorker.h"

#include "platform/Log.h"
#include "platform/UrlEscape.h"

HouseAdWorker::HouseAdWorker(std::string host, IHttpClient& http, std::string logName, JobQueue::Mode mode)
    : _host(std::move(host)), _http(http), _logName(std::move(logName)), _jobs(mode) {}

HouseAdWorker::~HouseAdWorker() { Stop(); }

void HouseAdWorker::Post(std::function<void()> job) {
    PostJob([job = std::move(job)]() -> Job<> {
        job();
        co_return;
    });
}

void HouseAdWorker::PostJob(JobQueue::JobMaker job) {
    if (stopping()) return;
    _jobs.Post(std::move(job));
}

void HouseAdWorker::Stop() {
    // Results hold the game's callbacks: they go on the caller's (main) thread.
    std::vector<std::function<void()>> results;
    {
        // Released before _jobs.Stop joins: a job that is still running may need _mutex for appId
        // or PostResult, and would otherwise block the join forever. With _stopping set,
        // PostResult adds nothing after this swap.
        std::lock_guard lock(_mutex);
        _stopping = true;
        results.swap(_results);
        _hasResults = false;
    }
    // Never the last owner inside a job: the SDK keeps the worker and stops it first, so
    // a job never outlives the SDK.
    _jobs.Stop();
}

bool HouseAdWorker::stopping() const {
    std::lock_guard lock(_mutex);
    return _stopping;
}

void HouseAdWorker::PostResult(std::function<void()> result) {
    std::lock_guard lock(_mutex);
    if (_stopping) return;
    _results.push_back(std::move(result));
    _hasResults = true;
}

void HouseAdWorker::DrainResults() {
    // Lets a frame with nothing queued skip the mutex.
    if (!_hasResults.load()) return;
    {
        std::lock_guard lock(_mutex);
        // The results run from _draining without the lock, so one of them may call PostResult;
        // what it posts waits for the next drain. Both vectors keep their capacity as they trade
        // places.
        _draining.swap(_results);
        _hasResults = false;
    }
    for (auto& result : _draining) result();
    _draining.clear();
}

void HouseAdWorker::SetAppId(const std::string& appId) {
    std::lock_guard lock(_mutex);
    _appId = appId;
}

std::string HouseAdWorker::appId() const {
    std::lock_guard lock(_mutex);
    return _appId;
}

Job<bool> HouseAdWorker::Fetch(HttpRequest request, HttpResponse& response, std::string& error) {
    const std::shared_ptr<HttpTransfer> transfer = _http.Send(std::move(request));
    if (co_await JobQueue::Wait(transfer) != JobQueue::WaitResult::Done) {
        // The caller's response is left untouched on this path.
        error = "stopped";
        co_return false;
    }
    response = transfer->response();
    if (response.outcome == HttpOutcome::Success) co_return true;
    if (response.outcome == HttpOutcome::HttpError) {
        error = "HTTP " + std::to_string(response.status);
    } else if (response.error.find("larger than") != std::string::npos) {
        // Chosen by the words "larger than" in the transport's error text; a message without them
        // falls to the branch below.
        error = "answer too large";
    } else {
        error = "server unreachable: " + response.error;
    }
    co_return false;
}

// The strings are taken by value so the coroutine keeps its own copies across its waits, while out
// and error must outlive it. True means that the picture is in out as well, not just the answer.
Job<bool> HouseAdWorker::LoadFill(std::string format, std::string unit, std::string placement, HouseAdFill& out,
                                  std::string& error) {
    HttpRequest request;
    request.url = "http://" + _host + "/ads/fill?format=" + UrlEscape(format) + "&unit=" + UrlEscape(unit) +
                  "&app=" + UrlEscape(appId());
    if (!placement.empty()) request.url += "&placement=" + UrlEscape(placement);
    request.timeoutMs = TIMEOUT_MS;
    request.maxResponseBytes = HouseAdFill::MAX_ANSWER_BYTES;
    HttpResponse response;
    if (!co_await Fetch(std::move(request), response, error)) {
        // A 404 arrives from Fetch as "HTTP 404" and leaves as "fill refused (HTTP 404)"; other
        // failures keep Fetch's text.
        if (response.outcome == HttpOutcome::HttpError) error = "fill refused (" + error + ")";
        co_return false;
    }
    if (HouseAdFill::Parse(response.body, format, _host, out, error) != HouseAdFill::Result::Filled) co_return false;
    co_return co_await LoadPicture(out, error);
}

Job<bool> HouseAdWorker::LoadPicture(HouseAdFill& fill, std::string& error) {
    HttpRequest request;
    request.url = fill.pictureUrl;
    request.timeoutMs = TIMEOUT_MS;
    request.maxResponseBytes = HttpRequest::MAX_MEDIA_RESPONSE_BYTES;
    HttpResponse response;
    if (!co_await Fetch(std::move(request), response, error)) {
        error = "picture missing (" + error + ")";
        co_return false;
    }
    std::string decodeError;
    fill.image = Image::Decode(response.body, decodeError);
    // Must come before ToTexture, which is given the dereferenced image.
    if (!fill.image) {
        error = "broken picture: " + decodeError;
        co_return false;
    }
    fill.texture = HouseAdFill::ToTexture(*fill.image);
    co_return true;
}

void HouseAdWorker::SendEvent(const std::string& fillId, const char* event) {
    if (fillId.empty() || stopping()) return;
    HttpRequest request;
    request.method = HttpRequest::Method::Post;
    request.url = "http://" + _host + "/ads/event";
    request.bodyKind = HttpRequest::BodyKind::Raw;
    request.contentType = "application/x-www-form-urlencoded";
    // Fill "f1" with event "click" gives "fill=f1&event=click".
    request.body = "fill=" + UrlEscape(fillId) + "&event=" + UrlEscape(event);
    request.timeoutMs = TIMEOUT_MS;
    // Fire and forget: the transfer finishes on its own.
    (void)_http.Send(std::move(request));
}
