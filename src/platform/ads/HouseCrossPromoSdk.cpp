/*
 * Fetches the server status and native adverts in worker jobs and publishes the outcome on the
 * main thread. A job does the network work and parsing, then posts a result; the host component's
 * Update calls Poll, which runs it, and only there are _adverts changed and events raised. An
 * advert is announced before its picture is downloaded, and GetNativeAdvert then finds it by
 * placement. Jobs and results use this object through a raw pointer, so the worker has to stop
 * before anything else is torn down.
 */
#include "platform/ads/HouseCrossPromoSdk.h"

#include <nlohmann/json.hpp>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/UrlEscape.h"
#include "platform/UrlOpener.h"
#include "platform/ads/HouseAdWorker.h"
#include "platform/ads/HouseCrossPromoHost.h"
#include "platform/ads/HouseNativeAd.h"

HouseCrossPromoSdk::HouseCrossPromoSdk() : HouseCrossPromoSdk(Settings{}) {}

HouseCrossPromoSdk::HouseCrossPromoSdk(Settings settings)
    : _worker(std::make_shared<HouseAdWorker>(settings.host, settings.http ? *settings.http : HttpClient::Default(),
                                              "HouseCrossPromoSdk", settings.mode)) {}

HouseCrossPromoSdk::~HouseCrossPromoSdk() {
    // Comes first because running jobs still use this object. Clearing the host's pointer
    // afterwards keeps its later Update and OnDestroy from reaching a dead SDK.
    _worker->Stop();
    if (HouseCrossPromoHost* host = _host.Get()) host->sdk = nullptr;
}

// Without a scene the results stay queued in the worker; the next Init or LoadNativeAdvert tries
// again to make a host.
void HouseCrossPromoSdk::EnsureHost() {
    if (_host.Get()) return;
    Scene* scene = Scene::Current();
    if (!scene) {
        Log::Error("HouseCrossPromoSdk: no scene; results wait until a host is made");
        return;
    }
    GameObject& go = scene->CreateGameObject(HouseCrossPromoHost::OBJECT_NAME);
    HouseCrossPromoHost& host = go.AddComponent<HouseCrossPromoHost>();
    host.sdk = this;
    _host = &host;
}

void HouseCrossPromoSdk::HostGone(HouseCrossPromoHost& host) {
    // The comparison keeps a host that is no longer the current one from clearing the reference to
    // its successor.
    if (_host.Get() == &host) _host = nullptr;
}

void HouseCrossPromoSdk::Poll() { _worker->DrainResults(); }

void HouseCrossPromoSdk::Init() {
    EnsureHost();
    // The worker is captured as a raw pointer because a shared_ptr could make the job its last
    // owner, and the destructor would then call Stop from inside a job.
    _worker->PostJob([this, worker = _worker.get()]() -> Job<> {
        HttpRequest request;
        request.url = "http://" + worker->host() + "/ads/status";
        request.timeoutMs = HouseAdWorker::TIMEOUT_MS;
        request.maxResponseBytes = HouseAdFill::MAX_ANSWER_BYTES;
        HttpResponse response;
        std::string error;
        int code = 0;
        if (!co_await worker->Fetch(std::move(request), response, error)) {
            // A 503 answer gives code 503 with the text "HTTP 503"; a failure without an HTTP
            // status gives -1. Code 0 is left for success.
            code = response.outcome == HttpOutcome::HttpError ? static_cast<int>(response.status) : ERROR_UNREACHABLE;
        } else {
            // With exceptions turned off, invalid JSON yields a discarded value. It fails
            // is_object, which has to be tested first because value() throws on anything but an
            // object.
            const auto doc = nlohmann::json::parse(response.body, nullptr, false);
            const bool ok = doc.is_object() && doc.value("ok", false) == true && doc.contains("formats") &&
                            doc["formats"].is_array();
            if (!ok) {
                code = ERROR_MALFORMED;
                error = "malformed status answer";
            }
        }
        // The worker is stopped (so results dropped) before this SDK goes: this stays valid.
        worker->PostResult([this, code, error] {
            if (code == 0) {
                Log::Info("HouseCrossPromoSdk: configuration loaded");
                OnConfigLoaded.Invoke();
            } else {
                Log::Info("HouseCrossPromoSdk: configuration failed (%d): %s", code, error.c_str());
                OnConfigFailedToLoad.Invoke(code, error);
            }
        });
    });
}

// A failed load is only logged and raises no event. The type is not sent to the server; it is
// stamped on the advert for GetNativeAdvert to compare.
void HouseCrossPromoSdk::LoadNativeAdvert(NativeAdType type, const std::string& placementTag) {
    EnsureHost();
    _worker->PostJob([this, worker = _worker.get(), type, tag = placementTag]() -> Job<> {
        HouseAdFill fill;
        std::string error;
        // The picture waits for LoadPicture: only the fill is fetched here.
        HttpRequest fillRequest;
        fillRequest.url = "http://" + worker->host() + "/ads/fill?format=native&unit=cross-promo&app=" +
                          UrlEscape(worker->appId()) + "&placement=" + UrlEscape(tag);
        fillRequest.timeoutMs = HouseAdWorker::TIMEOUT_MS;
        fillRequest.maxResponseBytes = HouseAdFill::MAX_ANSWER_BYTES;
        HttpResponse response;
        bool ok = co_await worker->Fetch(std::move(fillRequest), response, error);
        if (ok) ok = HouseAdFill::Parse(response.body, "native", worker->host(), fill, error) == HouseAdFill::Result::Filled;
        if (!ok) {
            Log::Info("HouseCrossPromoSdk: no native advert for %s: %s", tag.c_str(), error.c_str());
            co_return;
        }
        auto ad = std::make_shared<HouseNativeAd>(std::move(fill), tag, type, _worker);
        worker->PostResult([this, ad = std::move(ad), tag] {
            // Stored before the event so that a handler can fetch the advert at once. A second
            // load for the same placement replaces the entry, while holders of the earlier advert
            // keep theirs alive.
            _adverts[tag] = ad;
            OnAdAvailable.Invoke(NATIVE_AD_TYPE_TEXT, tag);
        });
    });
}

std::shared_ptr<INativeAd> HouseCrossPromoSdk::GetNativeAdvert(NativeAdType type, const std::string& placementTag) {
    const auto it = _adverts.find(placementTag);
    // An advert loaded under another type counts as absent, but stays in the map.
    if (it == _adverts.end() || it->second->type() != type) return nullptr;
    return it->second;
}

void HouseCrossPromoSdk::DestroyUnusedAssets() {
    // A count of 1 means that only the map holds the advert. One still held by the game, or by its
    // own running picture job, counts at least 2 and stays.
    std::erase_if(_adverts, [](const auto& entry) { return entry.second.use_count() == 1; });
}

void HouseCrossPromoSdk::Report(const INativeAd& ad, const char* event) {
    const auto* house = dynamic_cast<const HouseNativeAd*>(&ad);
    if (!house) {
        Log::Error("HouseCrossPromoSdk: %s for an advert that is not ours; ignored", event);
        return;
    }
    // Copies the id so the job does not need the advert. The event pointer is kept as it is, so it
    // must outlive the job; the callers here pass literals.
    _worker->Post([worker = _worker.get(), id = house->fill().id, event] { worker->SendEvent(id, event); });
}

void HouseCrossPromoSdk::SendNativeImpression(const INativeAd& ad) { Report(ad, "impression"); }

void HouseCrossPromoSdk::SendNativeClick(const INativeAd& ad) {
    Report(ad, "click");
    // Opens the link without waiting for the report; an advert of another class opens nothing.
    if (const auto* house = dynamic_cast<const HouseNativeAd*>(&ad)) UrlOpener::Open(house->fill().link);
}

void HouseCrossPromoSdk::OnApplicationPause(bool paused) {
    Log::Info("HouseCrossPromoSdk: application %s", paused ? "paused" : "resumed");
}
