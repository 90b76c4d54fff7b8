#include "platform/web/FetchHttpClient.h"

#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/MultipartForm.h"

struct FetchHttpClient::Active {
    FetchHttpClient* owner = nullptr;
    std::shared_ptr<HttpTransfer> transfer;
    emscripten_fetch_t* fetch = nullptr;
    std::string body;                   // what was sent; fetch copies it, kept to be safe
    std::vector<std::string> headers;   // name, value, ...
    std::vector<const char*> headerPointers;
    double startMs = 0.0;
    // Set before the client closes a fetch that is still open; the close reports it
    // through OnError at once, which then finishes with this text.
    const char* closeReason = nullptr;
};

namespace {

EM_JS(int, HasXmlHttpRequest, (), { return typeof XMLHttpRequest !== 'undefined' ? 1 : 0; });

std::string LargerText(std::size_t cap) { return "Answer larger than " + std::to_string(cap) + " bytes; refused"; }

const char* MethodName(HttpRequest::Method m) {
    switch (m) {
        case HttpRequest::Method::Post: return "POST";
        case HttpRequest::Method::Put: return "PUT";
        case HttpRequest::Method::Get: break;
    }
    return "GET";
}

}  // namespace

FetchHttpClient::FetchHttpClient() = default;

FetchHttpClient::~FetchHttpClient() {
    // Closing reports through OnError, which removes the entry: work on a copy of the list.
    std::vector<Active*> open;
    for (auto& a : _active) open.push_back(a.get());
    for (Active* a : open) {
        a->closeReason = ABORTED_TEXT;
        emscripten_fetch_close(a->fetch);
    }
    _active.clear();
}

std::shared_ptr<HttpTransfer> FetchHttpClient::Send(HttpRequest request) {
    auto transfer = std::make_shared<HttpTransfer>(std::move(request));
    Start(transfer);
    return transfer;
}

void FetchHttpClient::Start(std::shared_ptr<HttpTransfer> transfer) {
    const HttpRequest& req = transfer->request;
    // Under node there is no XMLHttpRequest: fetch would throw instead of failing.
    static const bool canSend = HasXmlHttpRequest() != 0;
    if (!canSend) {
        transfer->responseForWorker().error = NO_BROWSER_TEXT;
        transfer->MarkDone();
        return;
    }
    auto owned = std::make_unique<Active>();
    Active& a = *owned;
    a.owner = this;
    a.transfer = transfer;

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, MethodName(req.method), sizeof(attr.requestMethod) - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.onsuccess = &FetchHttpClient::OnSuccess;
    attr.onerror = &FetchHttpClient::OnError;
    attr.onprogress = &FetchHttpClient::OnProgress;
    attr.userData = &a;
    attr.timeoutMSecs = req.timeoutMs > 0 ? static_cast<unsigned long>(req.timeoutMs) : 0;
    if (req.method != HttpRequest::Method::Get) {
        if (req.bodyKind == HttpRequest::BodyKind::Multipart) {
            const std::string boundary = MultipartForm::BoundaryFor(req.sections);
            a.body = MultipartForm::Encode(req.sections, boundary);
            a.headers = {"Content-Type", MultipartForm::ContentType(boundary)};
        } else if (req.bodyKind == HttpRequest::BodyKind::Raw) {
            a.body = req.body;
            if (!req.contentType.empty()) a.headers = {"Content-Type", req.contentType};
        }
        attr.requestData = a.body.data();
        attr.requestDataSize = a.body.size();
    }
    for (const std::string& h : a.headers) a.headerPointers.push_back(h.c_str());
    a.headerPointers.push_back(nullptr);
    attr.requestHeaders = a.headerPointers.data();
    a.startMs = emscripten_get_now();
    _active.push_back(std::move(owned));
    // The browser may fail a request inside this call (a malformed address): then a's
    // entry is already gone when it returns.
    emscripten_fetch_t* fetch = emscripten_fetch(&attr, req.url.c_str());
    for (auto& entry : _active) {
        if (entry.get() == &a) entry->fetch = fetch;
    }
}

void FetchHttpClient::OnProgress(emscripten_fetch_t* fetch) {
    auto* a = static_cast<Active*>(fetch->userData);
    if (!a || a->closeReason) return;
    const std::size_t cap = a->transfer->request.maxResponseBytes;
    // The announced length refuses an answer before its body arrives.
    if (fetch->totalBytes > cap || fetch->dataOffset + fetch->numBytes > cap) {
        a->closeReason = "larger";
        emscripten_fetch_close(fetch);
    }
}

void FetchHttpClient::OnSuccess(emscripten_fetch_t* fetch) {
    auto* a = static_cast<Active*>(fetch->userData);
    if (!a) return;
    HttpResponse& r = a->transfer->responseForWorker();
    r.status = fetch->status;
    const std::size_t cap = a->transfer->request.maxResponseBytes;
    if (fetch->numBytes > cap) {
        r.outcome = HttpOutcome::TransportFailure;
        r.status = 0;
        r.error = LargerText(cap);
    } else {
        r.outcome = HttpOutcome::Success;
        r.body.assign(fetch->data ? fetch->data : "", static_cast<std::size_t>(fetch->numBytes));
    }
    a->owner->Finish(*a, fetch);
}

void FetchHttpClient::OnError(emscripten_fetch_t* fetch) {
    auto* a = static_cast<Active*>(fetch->userData);
    if (!a) return;
    HttpResponse& r = a->transfer->responseForWorker();
    const HttpRequest& req = a->transfer->request;
    if (a->closeReason) {
        r.outcome = HttpOutcome::TransportFailure;
        r.status = 0;
        r.error = std::strcmp(a->closeReason, "larger") == 0 ? LargerText(req.maxResponseBytes) : a->closeReason;
    } else if (fetch->status > 0 && fetch->readyState == 4) {
        // Called for every answer outside 200-299; below 400 it is still a success.
        r.outcome = fetch->status >= 400 ? HttpOutcome::HttpError : HttpOutcome::Success;
        r.status = fetch->status;
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(fetch->numBytes), req.maxResponseBytes);
        r.body.assign(fetch->data ? fetch->data : "", fetch->data ? n : 0);
        // The browser hides the protocol version; the status line reads as libcurl's.
        char line[96];
        std::snprintf(line, sizeof line, "HTTP/1.1 %d %s", static_cast<int>(fetch->status), fetch->statusText);
        if (r.outcome == HttpOutcome::HttpError) {
            r.error = line;
            while (!r.error.empty() && r.error.back() == ' ') r.error.pop_back();
        }
    } else {
        r.outcome = HttpOutcome::TransportFailure;
        r.status = 0;
        // A time-out and a failure look alike from here; the clock tells them apart.
        const bool late = req.timeoutMs > 0 && emscripten_get_now() - a->startMs >= static_cast<double>(req.timeoutMs) - 1.0;
        r.error = late ? TIMEOUT_TEXT : FAILED_TEXT;
    }
    a->owner->Finish(*a, fetch);
}

void FetchHttpClient::Finish(Active& active, emscripten_fetch_t* fetch) {
    const bool closing = active.closeReason != nullptr;
    fetch->userData = nullptr;
    std::shared_ptr<HttpTransfer> transfer = active.transfer;
    auto it = std::find_if(_active.begin(), _active.end(), [&](const std::unique_ptr<Active>& p) { return p.get() == &active; });
    if (it != _active.end()) _active.erase(it);  // active is gone from here on
    // A fetch being closed is freed by that close; a finished one is freed here.
    if (!closing) emscripten_fetch_close(fetch);
    transfer->MarkDone();
}
