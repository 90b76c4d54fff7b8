/*
 * Runs HTTP requests for the game and hands their results to callbacks on a later frame. The
 * public calls fill a request and start it either through Send, which makes a new transfer, or
 * through SpareTransfer, which reuses finished ones to save allocations. Both ways end in Await, a
 * coroutine that waits for the transfer and then calls the deliver function, where each call turns
 * the response into what its callback takes. The manager is created on first use and lives on an
 * object in the current scene.
 */
#include "online/NetworkManager.h"

#include <atomic>
#include <cstdlib>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/UrlEscape.h"

NetworkManager* NetworkManager::instance = nullptr;

namespace {

// Room for a statistics address with its device facts and extras.
constexpr std::size_t URL_CAPACITY = 512;
// Room for a score upload's escaped payload.
constexpr std::size_t FORM_BODY_CAPACITY = 1024;
constexpr const char* FORM_CONTENT_TYPE = "application/x-www-form-urlencoded";

// The size limit defaults to that for data; pictures and sounds pass the media limit instead.
HttpRequest MakeGet(const std::string& url, std::size_t maxResponseBytes = HttpRequest::MAX_DATA_RESPONSE_BYTES) {
    HttpRequest r;
    r.method = HttpRequest::Method::Get;
    r.url = url;
    r.maxResponseBytes = maxResponseBytes;
    return r;
}

bool Failed(const HttpResponse& r) { return r.outcome != HttpOutcome::Success; }

}  // namespace

NetworkManager& NetworkManager::Instance() {
    // The destructor clears instance, so a destroyed host (or a removed manager) is seen.
    if (instance) return *instance;
    // The manager has to sit on an object in a scene, and the function returns a reference, so
    // without a scene there is nothing to give back and the program stops.
    Scene* scene = Scene::Current();
    if (!scene) {
        Log::Error("NetworkManager::Instance needs a scene");
        std::abort();
    }
    GameObject& host = scene->CreateGameObject(HOST_OBJECT_NAME);
    instance = &host.AddComponent<NetworkManager>();
    return *instance;
}

NetworkManager::~NetworkManager() {
    // Only the registered manager clears the pointer; destroying another one must not drop the one
    // in use.
    if (instance == this) instance = nullptr;
}

void NetworkManager::Send(HttpRequest request, Deliver deliver) {
    StartSequence(Await(HttpClient::Default().Send(std::move(request)), std::move(deliver)));
}

// Gives a transfer ready to be filled. The reference points into _transfers, so a later call that
// adds an entry can invalidate it; callers finish with it before asking for another.
std::shared_ptr<HttpTransfer>& NetworkManager::SpareTransfer() {
    for (std::shared_ptr<HttpTransfer>& t : _transfers) {
        // Only this list holds it: its sequence has delivered and the client has let go.
        if (t.use_count() == 1 && t->done()) {
            // use_count gives no memory ordering by itself. The fence makes what the last other
            // owner wrote before letting go visible here before Reuse touches the transfer.
            std::atomic_thread_fence(std::memory_order_acquire);
            t->Reuse();
            return t;
        }
    }
    auto t = std::make_shared<HttpTransfer>(HttpRequest{});
    // Reserved once per transfer. Later requests that fit assign into this storage without
    // allocating, and longer ones simply make it grow.
    t->request.url.reserve(URL_CAPACITY);
    t->request.body.reserve(FORM_BODY_CAPACITY);
    t->request.contentType.reserve(std::char_traits<char>::length(FORM_CONTENT_TYPE));
    _transfers.push_back(std::move(t));
    return _transfers.back();
}

void NetworkManager::SendGet(const std::string& url, Deliver deliver) {
    std::shared_ptr<HttpTransfer>& transfer = SpareTransfer();
    HttpRequest& r = transfer->request;
    // The transfer may have carried a form post before, so the body, its kind, the content type,
    // the timeout and the limit are all set again; otherwise they would leak into this GET.
    r.method = HttpRequest::Method::Get;
    r.url.assign(url);
    r.bodyKind = HttpRequest::BodyKind::None;
    r.body.clear();
    r.contentType.clear();
    r.timeoutMs = 0;
    r.maxResponseBytes = HttpRequest::MAX_DATA_RESPONSE_BYTES;
    HttpClient::Default().Start(transfer);
    // Await takes its own copy of the pointer, which raises the use count and keeps SpareTransfer
    // from handing this transfer out while it is in use.
    StartSequence(Await(transfer, std::move(deliver)));
}

// Both parameters are taken by value so that they live in the coroutine's frame. References would
// dangle once the caller returned at the first wait.
Sequence NetworkManager::Await(std::shared_ptr<HttpTransfer> transfer, Deliver deliver) {
    // At least one frame even for a transfer that failed at once, so that callbacks never
    // run inside the call that started them.
    co_await WaitForNextFrame{};
    HttpTransfer* t = transfer.get();
    co_await WaitUntil{[t] { return t->done(); }};
    // The response is passed by reference out of the transfer, so a callback that needs it later
    // has to copy it.
    deliver(t->response());
    // The transfer goes with this frame, after the callback has returned.
}

void NetworkManager::Get(const std::string& url, TextCallback actionResult) {
    SendGet(url, [cb = std::move(actionResult)](const HttpResponse& r) {
        const bool success = !Failed(r);
        if (success) {
            Log::Info("NetworkManager Get: %s", r.body.c_str());
        } else {
            Log::Info("NetworkManager Get failed: %s", r.error.c_str());
        }
        // The flag is true on success here and in the Post calls, and the text is the body or else
        // the error. The typed downloads and UploadByPut pass the opposite flag, true on failure.
        if (cb) cb(success, success ? r.body : r.error);
    });
}

void NetworkManager::Post(const std::string& serverURL, const FormFields& formData, TextCallback actionResult) {
    PostForm(serverURL, formData, [cb = std::move(actionResult)](const HttpResponse& r) {
        const bool success = !Failed(r);
        if (cb) cb(success, success ? r.body : r.error);
    });
}

void NetworkManager::PostForm(const std::string& serverURL, const FormFields& formData, ResponseCallback result) {
    HttpRequest req;
    req.method = HttpRequest::Method::Post;
    req.url = serverURL;
    req.bodyKind = HttpRequest::BodyKind::Raw;
    req.contentType = "application/x-www-form-urlencoded";
    // Fields keep their order and are joined by &, as in a=1&b=2. Only values are escaped; names
    // go in as given, so they must need no escaping.
    for (const auto& [name, value] : formData) {
        if (!req.body.empty()) req.body += '&';
        req.body += name;
        req.body += '=';
        req.body += UrlEscape(value);
    }
    req.timeoutMs = FORM_POST_TIMEOUT_MS;
    Send(std::move(req), [cb = std::move(result)](const HttpResponse& r) {
        if (cb) cb(r);
    });
}

// The one-field form uses a pooled transfer instead of building a request. The address, name and
// value are copied before it returns, so the views need to last only for the call.
void NetworkManager::PostForm(std::string_view serverURL, std::string_view name, std::string_view value,
                              ResponseCallback result) {
    std::shared_ptr<HttpTransfer>& transfer = SpareTransfer();
    HttpRequest& r = transfer->request;
    r.method = HttpRequest::Method::Post;
    r.url.assign(serverURL);
    r.bodyKind = HttpRequest::BodyKind::Raw;
    r.contentType.assign(FORM_CONTENT_TYPE);
    r.body.assign(name);
    r.body += '=';
    // Escapes straight into the reserved body, without a temporary string.
    AppendUrlEscaped(r.body, value);
    r.timeoutMs = FORM_POST_TIMEOUT_MS;
    r.maxResponseBytes = HttpRequest::MAX_DATA_RESPONSE_BYTES;
    HttpClient::Default().Start(transfer);
    StartSequence(Await(transfer, [cb = std::move(result)](const HttpResponse& response) {
        if (cb) cb(response);
    }));
}

void NetworkManager::Post(const std::string& serverURL, const std::vector<MultipartSection>& lstformData,
                          TextCallback actionResult) {
    HttpRequest req;
    req.method = HttpRequest::Method::Post;
    req.url = serverURL;
    req.bodyKind = HttpRequest::BodyKind::Multipart;
    req.sections = lstformData;
    Send(std::move(req), [cb = std::move(actionResult)](const HttpResponse& r) {
        const bool success = !Failed(r);
        if (cb) cb(success, success ? r.body : r.error);
    });
}

void NetworkManager::GetBytes(const std::string& url, BytesCallback actionResult) {
    Send(MakeGet(url), [cb = std::move(actionResult)](const HttpResponse& r) {
        if (!cb) return;
        if (Failed(r)) {
            cb(true, r.error, {});
            return;
        }
        const auto* data = reinterpret_cast<const std::uint8_t*>(r.body.data());
        // The bytes are copied because the response goes away after the callback; an empty body
        // gives an empty vector and still counts as success.
        cb(false, std::string(), std::vector<std::uint8_t>(data, data + r.body.size()));
    });
}

void NetworkManager::GetTexture(const std::string& url, TextureCallback actionResult) {
    Send(MakeGet(url, HttpRequest::MAX_MEDIA_RESPONSE_BYTES), [cb = std::move(actionResult)](const HttpResponse& r) {
        if (!cb) return;
        if (Failed(r)) {
            cb(true, r.error, nullptr);
            return;
        }
        std::string error;
        std::shared_ptr<Image> image = Image::Decode(r.body, error);
        // Worked out before the call because argument evaluation order is not fixed: testing image
        // inside the argument list could happen after it was moved from.
        const bool failed = !image;
        cb(failed, error, std::move(image));
    });
}

void NetworkManager::GetAssetBundle(const std::string& url, AssetBundleCallback actionResult) {
    // url is captured by copy, since the caller's string may be gone when the answer is parsed.
    Send(MakeGet(url), [cb = std::move(actionResult), url](const HttpResponse& r) {
        if (!cb) return;
        if (Failed(r)) {
            cb(true, r.error, nullptr);
            return;
        }
        auto package = std::make_shared<DataFile>();
        if (!package->Parse(r.body, url)) {
            // A package that arrives but does not parse is reported like a failed download, with
            // its first error or a general text when it lists none.
            cb(true, package->errors().empty() ? "Package could not be read" : package->errors().front(), nullptr);
            return;
        }
        cb(false, std::string(), std::move(package));
    });
}

void NetworkManager::GetAudioClip(const std::string& url, AudioClipCallback actionResult, AudioType audioType) {
    Send(MakeGet(url, HttpRequest::MAX_MEDIA_RESPONSE_BYTES), [cb = std::move(actionResult), audioType](const HttpResponse& r) {
        if (!cb) return;
        if (Failed(r)) {
            cb(true, r.error, nullptr);
            return;
        }
        std::string error;
        // The caller's audioType travels with the callback to the decoder. A clip that cannot be
        // decoded reports failure even though the download succeeded.
        std::shared_ptr<AudioClip> clip = AudioClip::Decode(r.body, audioType, error);
        const bool failed = !clip;
        cb(failed, error, std::move(clip));
    });
}

void NetworkManager::UploadByPut(const std::string& url, const std::vector<std::uint8_t>& contentBytes,
                                 UploadCallback actionResult) {
    HttpRequest req;
    req.method = HttpRequest::Method::Put;
    req.url = url;
    req.bodyKind = HttpRequest::BodyKind::Raw;
    // Copied into the request, so the caller may free its bytes after the call. The body is
    // counted by length, and zero bytes inside it are kept.
    req.body.assign(contentBytes.begin(), contentBytes.end());
    Send(std::move(req), [cb = std::move(actionResult)](const HttpResponse& r) {
        if (cb) cb(Failed(r));
    });
}
