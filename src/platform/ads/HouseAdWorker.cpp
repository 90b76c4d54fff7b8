#include "platform/ads/HouseAdWorker.h"

#include "platform/Log.h"
#include "platform/UrlEscape.h"

namespace {
// How often a blocked job looks at the stop flag.
constexpr std::chrono::milliseconds WAIT_SLICE{50};
}  // namespace

HouseAdWorker::HouseAdWorker(std::string host, IHttpClient& http, std::string logName)
    : _host(std::move(host)), _http(http), _logName(std::move(logName)) {}

HouseAdWorker::~HouseAdWorker() { Stop(); }

void HouseAdWorker::Post(std::function<void()> job) {
    {
        std::lock_guard lock(_mutex);
        if (_stopping) return;
        _jobs.push_back(std::move(job));
        // The thread starts with the first job: an SDK nobody loads from costs no thread
        // (and a process that forks, as some tests do, has none to trip over).
        if (!_thread.joinable()) _thread = std::thread([this] { Run(); });
    }
    _wake.notify_one();
}

void HouseAdWorker::Stop() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        _jobs.clear();
    }
    // Results hold the game's callbacks: they go on the caller's (main) thread.
    std::vector<std::function<void()>> results;
    {
        std::lock_guard lock(_mutex);
        results.swap(_results);
        _hasResults = false;
    }
    _wake.notify_all();
    // Never the last owner inside a job: the SDK keeps the worker and stops it first, so
    // a job never outlives the SDK.
    std::lock_guard join(_joinMutex);
    if (_thread.joinable() && !onWorkerThread()) _thread.join();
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
    if (!_hasResults.load()) return;
    {
        std::lock_guard lock(_mutex);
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

void HouseAdWorker::Run() {
    _workerId.store(std::this_thread::get_id());
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
            if (_stopping) return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        job();
    }
}

bool HouseAdWorker::Fetch(HttpRequest request, HttpResponse& response, std::string& error) {
    const std::shared_ptr<HttpTransfer> transfer = _http.Send(std::move(request));
    while (!transfer->WaitFor(WAIT_SLICE)) {
        if (stopping()) {
            error = "stopped";
            return false;
        }
    }
    response = transfer->response();
    if (response.outcome == HttpOutcome::Success) return true;
    if (response.outcome == HttpOutcome::HttpError) {
        error = "HTTP " + std::to_string(response.status);
    } else if (response.error.find("larger than") != std::string::npos) {
        error = "answer too large";
    } else {
        error = "server unreachable: " + response.error;
    }
    return false;
}

bool HouseAdWorker::LoadFill(const std::string& format, const std::string& unit, const std::string& placement,
                             HouseAdFill& out, std::string& error) {
    HttpRequest request;
    request.url = "http://" + _host + "/ads/fill?format=" + UrlEscape(format) + "&unit=" + UrlEscape(unit) +
                  "&app=" + UrlEscape(appId());
    if (!placement.empty()) request.url += "&placement=" + UrlEscape(placement);
    request.timeoutMs = TIMEOUT_MS;
    request.maxResponseBytes = HouseAdFill::MAX_ANSWER_BYTES;
    HttpResponse response;
    if (!Fetch(std::move(request), response, error)) {
        if (response.outcome == HttpOutcome::HttpError) error = "fill refused (" + error + ")";
        return false;
    }
    if (HouseAdFill::Parse(response.body, format, _host, out, error) != HouseAdFill::Result::Filled) return false;
    return LoadPicture(out, error);
}

bool HouseAdWorker::LoadPicture(HouseAdFill& fill, std::string& error) {
    HttpRequest request;
    request.url = fill.pictureUrl;
    request.timeoutMs = TIMEOUT_MS;
    request.maxResponseBytes = HttpRequest::MAX_MEDIA_RESPONSE_BYTES;
    HttpResponse response;
    if (!Fetch(std::move(request), response, error)) {
        error = "picture missing (" + error + ")";
        return false;
    }
    std::string decodeError;
    fill.image = Image::Decode(response.body, decodeError);
    if (!fill.image) {
        error = "broken picture: " + decodeError;
        return false;
    }
    fill.texture = HouseAdFill::ToTexture(*fill.image);
    return true;
}

void HouseAdWorker::SendEvent(const std::string& fillId, const char* event) {
    if (fillId.empty() || stopping()) return;
    HttpRequest request;
    request.method = HttpRequest::Method::Post;
    request.url = "http://" + _host + "/ads/event";
    request.bodyKind = HttpRequest::BodyKind::Raw;
    request.contentType = "application/x-www-form-urlencoded";
    request.body = "fill=" + UrlEscape(fillId) + "&event=" + UrlEscape(event);
    request.timeoutMs = TIMEOUT_MS;
    // Fire and forget: the transfer finishes on the client's own thread.
    (void)_http.Send(std::move(request));
}
