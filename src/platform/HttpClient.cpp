/*
 * Chooses the back end at compile time and supplies the fallbacks around it: a replaceable default
 * client, a relay for clients that only implement Send, and a client that fails every request.
 */
#include "platform/HttpClient.h"

#ifdef __EMSCRIPTEN__
#include "platform/web/FetchHttpClient.h"
using DefaultHttpClient = FetchHttpClient;
#else
#include "platform/CurlHttpClient.h"
using DefaultHttpClient = CurlHttpClient;
#endif

namespace {
IHttpClient* g_override = nullptr;
}

IHttpClient& HttpClient::Default() {
    if (g_override) return *g_override;
    // A function-local static: made on first use, joined and freed during exit.
    static DefaultHttpClient client;
    return client;
}

void HttpClient::SetDefault(IHttpClient* client) { g_override = client; }

void IHttpClient::Start(std::shared_ptr<HttpTransfer> transfer) {
    std::shared_ptr<HttpTransfer> relay = Send(transfer->request);
    // A raw pointer, because a shared one would make relay own itself through its continuation.
    HttpTransfer* from = relay.get();
    // The continuation lives in relay, which the client keeps until it is done.
    from->OnDone([transfer = std::move(transfer), from] {
        // The response is copied before MarkDone, which lets other threads read it.
        transfer->responseForWorker() = from->response();
        transfer->MarkDone();
    });
}

std::shared_ptr<HttpTransfer> OfflineHttpClient::Send(HttpRequest request) {
    auto transfer = std::make_shared<HttpTransfer>(std::move(request));
    Start(transfer);
    return transfer;
}

// Finishes inside the call, running any continuation already set. The inherited Start would call
// Send, which calls Start again without end.
void OfflineHttpClient::Start(std::shared_ptr<HttpTransfer> transfer) {
    HttpResponse& response = transfer->responseForWorker();
    response.outcome = HttpOutcome::TransportFailure;
    response.error = OFFLINE_ERROR;
    transfer->MarkDone();
}
