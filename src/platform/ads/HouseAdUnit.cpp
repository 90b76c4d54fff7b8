/*
 * Carries one ad through load, show, events and teardown, for all formats. Load runs a job on the
 * worker and Finish stores its fill; Show hands that fill to the overlay, whose callbacks come
 * back as server reports and sink notifications queued on the worker. _mutex guards the load
 * state, and _raiseMutex is held while the sink is called. Where both are needed, _raiseMutex is
 * taken first. The unit must be owned by a shared_ptr, since queued work reaches it through
 * weak_from_this.
 */
#include "platform/ads/HouseAdUnit.h"

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/UrlOpener.h"

namespace {
// Starts at 1 because the overlay uses 0 for no owner.
std::atomic<std::uint64_t> g_nextOwner{1};
}

HouseAdUnit::HouseAdUnit(std::shared_ptr<HouseAdWorker> worker, std::string format, std::string unitId, Sink& sink)
    : _worker(std::move(worker)), _format(std::move(format)), _owner(g_nextOwner++), _unitId(std::move(unitId)),
      _sink(&sink) {}

HouseAdUnit::~HouseAdUnit() = default;

// Takes _mutex itself, so it is called without that lock held.
bool HouseAdUnit::Current(std::uint64_t epoch) const {
    std::lock_guard lock(_mutex);
    return !_detached && _epoch == epoch;
}

void HouseAdUnit::Notify(std::function<void(Sink&)> raise) {
    std::weak_ptr<HouseAdUnit> weak = weak_from_this();
    std::uint64_t epoch = 0;
    {
        std::lock_guard lock(_mutex);
        epoch = _epoch;
    }
    _worker->Post([weak, epoch, raise = std::move(raise)] {
        const std::shared_ptr<HouseAdUnit> self = weak.lock();
        if (!self) return;
        // Held through the raise, so Detach waits for a running notification and none reaches the
        // sink afterwards.
        std::lock_guard lock(self->_raiseMutex);
        // A reset ad is a new one: what the old one queued is not its to send.
        if (self->_sink && self->Current(epoch)) raise(*self->_sink);
    });
}

// Only the pointer to event is queued, so pass a string literal. The fill id is copied, so a later
// Show does not change what this report names.
void HouseAdUnit::Report(const char* event) {
    if (_shownFillId.empty()) return;
    std::weak_ptr<HouseAdUnit> weak = weak_from_this();
    std::uint64_t epoch = 0;
    {
        std::lock_guard lock(_mutex);
        epoch = _epoch;
    }
    _worker->Post([weak, epoch, worker = _worker.get(), id = _shownFillId, event] {
        // A destroyed (or reset) ad sends nothing more, not even its queued reports.
        const std::shared_ptr<HouseAdUnit> self = weak.lock();
        if (!self || !self->Current(epoch)) return;
        worker->SendEvent(id, event);
    });
}

void HouseAdUnit::Load(const std::string& unitId) {
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(_mutex);
        if (_detached) return;
        if (_state == State::Loading) {
            Log::Info("%s: a %s load is already running", _worker->logName().c_str(), _format.c_str());
            return;
        }
        _state = State::Loading;
        _fill = {};
        // Marks this load as the newest. If Reset raises the number from 1 to 2 meanwhile, Finish
        // drops the result of load 1.
        generation = ++_generation;
        _unitId = unitId;
    }
    // Small captures, held in the queue's slot: a load posts without allocating. The
    // texts are copied on the worker, and the unit is not kept alive while it waits.
    std::weak_ptr<HouseAdUnit> weak = weak_from_this();
    _worker->PostJob([weak, worker = _worker.get(), generation]() -> Job<> {
        std::string format, unit;
        {
            const std::shared_ptr<HouseAdUnit> self = weak.lock();
            if (!self) co_return;
            std::lock_guard lock(self->_mutex);
            format = self->_format;
            unit = self->_unitId;
        }
        HouseAdFill fill;
        std::string error;
        const bool ok = co_await worker->LoadFill(format, unit, {}, fill, error);
        // A load cut short by the worker's stop ends without a notification.
        if (worker->stopping()) co_return;
        if (const std::shared_ptr<HouseAdUnit> self = weak.lock()) self->Finish(generation, ok, std::move(fill), error);
    });
}

void HouseAdUnit::Finish(std::uint64_t generation, bool ok, HouseAdFill fill, const std::string& error) {
    std::lock_guard raise(_raiseMutex);
    {
        std::lock_guard lock(_mutex);
        if (_detached || generation != _generation) return;
        _state = ok ? State::Loaded : State::Idle;
        if (ok) {
            // Copied before the fill is moved, and kept apart from it so that adapter() still
            // answers after Show has taken the fill.
            _adapter = fill.adapter;
            _fill = std::move(fill);
        }
    }
    if (!ok) Log::Info("%s: %s load failed: %s", _worker->logName().c_str(), _format.c_str(), error.c_str());
    if (!_sink) return;
    if (ok) {
        _sink->RaiseLoaded();
    } else {
        _sink->RaiseFailedToLoad(error);
    }
}

bool HouseAdUnit::IsLoaded() const {
    std::lock_guard lock(_mutex);
    return _state == State::Loaded && !_detached;
}

std::string HouseAdUnit::adapter() const {
    std::lock_guard lock(_mutex);
    return _adapter;
}

HouseAdOverlay::Callbacks HouseAdUnit::MakeCallbacks() {
    // The overlay holds only weak references, so an ad on screen does not keep its unit alive.
    std::weak_ptr<HouseAdUnit> weak = weak_from_this();
    HouseAdOverlay::Callbacks callbacks;
    callbacks.onClick = [weak] {
        if (auto self = weak.lock()) self->Click();
    };
    callbacks.onRewarded = [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->Report("reward");
        self->Notify([](Sink& sink) { sink.RaiseRewarded(AdReward{"reward", 1.0}); });
    };
    callbacks.onClosed = [weak](bool early) {
        auto self = weak.lock();
        if (!self) return;
        if (early) self->Report("skip");
        self->Notify([](Sink& sink) { sink.RaiseClosed(); });
    };
    return callbacks;
}

void HouseAdUnit::Show() {
    HouseAdFill fill;
    {
        std::lock_guard lock(_mutex);
        if (_detached) return;
        if (_state != State::Loaded) {
            Log::Info("%s: Show without a loaded %s; nothing shown", _worker->logName().c_str(), _format.c_str());
            return;
        }
        // A banner keeps its fill and stays loaded, so it can be shown again after Hide. A
        // full-screen fill is used up by one Show.
        if (_format == "banner") {
            fill = _fill;
        } else {
            fill = std::move(_fill);
            _fill = {};
            _state = State::Idle;
        }
    }
    Scene* scene = Scene::Current();
    if (!scene) {
        Log::Error("%s: no scene to show the %s in", _worker->logName().c_str(), _format.c_str());
        return;
    }
    HouseAdOverlay& overlay = HouseAdOverlay::Ensure(*scene);
    // Worked out before _shownFillId is overwritten. Showing a banner again with the same fill id
    // reports no second impression; a new fill id does.
    const bool firstShow = !(_format == "banner" && _bannerShown && _shownFillId == fill.id);
    _shownFillId = fill.id;
    _shownLink = fill.link;
    if (_format == "banner") {
        _bannerShown = true;
        overlay.ShowBanner(fill, MakeCallbacks(), _owner);
        if (firstShow) Report("impression");
        return;
    }
    overlay.ShowFullScreen(_format == "rewarded" ? HouseAdOverlay::Kind::Rewarded : HouseAdOverlay::Kind::Interstitial,
                           fill, MakeCallbacks(), _owner);
    Report("impression");
    Notify([](Sink& sink) { sink.RaiseOpening(); });
}

void HouseAdUnit::Hide() {
    if (!_bannerShown) return;
    if (Scene* scene = Scene::Current()) {
        if (HouseAdOverlay* overlay = HouseAdOverlay::Find(*scene)) overlay->HideBanner(_owner);
    }
}

void HouseAdUnit::Click() {
    Report("click");
    if (_format == "banner") {
        Notify([](Sink& sink) { sink.RaiseOpening(); });
    } else {
        Notify([](Sink& sink) { sink.RaiseLeavingApplication(); });
    }
    UrlOpener::Open(_shownLink);
}

bool HouseAdUnit::Reset() {
    {
        // Waits for a notification in progress, so nothing of the old ad is raised once Reset
        // returns.
        std::lock_guard raise(_raiseMutex);
        std::lock_guard lock(_mutex);
        if (_detached) return false;
        _state = State::Idle;
        _fill = {};
        _adapter.clear();
        ++_generation;  // a load still running finishes unheard
        // Disowns the reports and notifications still queued, as each compares the epoch it was
        // posted with.
        ++_epoch;
    }
    if (Scene* scene = Scene::Current()) {
        if (HouseAdOverlay* overlay = HouseAdOverlay::Find(*scene)) overlay->Dismiss(_owner);
    }
    // Cleared after Dismiss; with no fill id, Report sends nothing until the next Show.
    _shownFillId.clear();
    _shownLink.clear();
    _bannerShown = false;
    return true;
}

void HouseAdUnit::Detach() {
    {
        // Released before _mutex is taken below, so the two locks are not held together here.
        std::lock_guard raise(_raiseMutex);
        _sink = nullptr;
    }
    {
        std::lock_guard lock(_mutex);
        if (_detached) return;
        _detached = true;
        _state = State::Idle;
        _fill = {};
    }
    // Off the screen without a closed: a destroyed ad sends nothing more. Only on the
    // main thread, where the overlay lives.
    if (_worker->onWorkerThread()) return;
    if (Scene* scene = Scene::Current()) {
        if (HouseAdOverlay* overlay = HouseAdOverlay::Find(*scene)) overlay->Dismiss(_owner);
    }
}
