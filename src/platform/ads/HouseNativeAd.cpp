/*
 * Downloads an advert's picture in a worker job and publishes it on the main thread, where the
 * advert's picture is set before the caller's callback runs.
 */
#include "platform/ads/HouseNativeAd.h"

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/ads/HouseAdWorker.h"

HouseNativeAd::HouseNativeAd(HouseAdFill fill, std::string placementTag, NativeAdType type,
                             std::weak_ptr<HouseAdWorker> worker)
    : _fill(std::move(fill)), _placementTag(std::move(placementTag)), _type(type), _worker(std::move(worker)) {}

void HouseNativeAd::LoadPicture(std::function<void(bool loaded)> done) {
    const std::shared_ptr<HouseAdWorker> worker = _worker.lock();
    if (!worker || worker->stopping()) {
        Log::Error("HouseCrossPromoSdk: picture asked for after the SDK stopped");
        // The callback still gets its false, through the dispatcher; without a scene it is
        // dropped.
        if (Scene* scene = Scene::Current()) {
            scene->dispatcher.Post([done = std::move(done)] {
                if (done) done(false);
            });
        }
        return;
    }
    // The job owns the advert and the callback until its result runs on the main thread.
    worker->PostJob([self = shared_from_this(), worker = worker.get(), done = std::move(done)]() mutable -> Job<> {
        // The download writes into a copy, since _fill is const and readable from the main thread
        // meanwhile.
        HouseAdFill fill = self->_fill;
        std::string error;
        const bool ok = co_await worker->LoadPicture(fill, error);
        if (!ok) Log::Info("HouseCrossPromoSdk: native picture failed: %s", error.c_str());
        worker->PostResult([self = std::move(self), image = ok ? fill.image : nullptr, done = std::move(done)] {
            // A failed attempt leaves an earlier picture in place. If the worker stops before this
            // runs, done is not called.
            if (image) self->_picture = image;
            if (done) done(image != nullptr);
        });
    });
}
