// The working part shared by our three ad objects (interstitial, rewarded video,
// banner): one load at a time on the SDK's worker, the loaded fill, the show through
// HouseAdOverlay and the events reported to the server. Its notifications go to a Sink
// (the ad object) from the worker's jobs (on its thread, or on the main thread between
// frames where there are none), in FIFO order behind the work queued before them; Detach
// (the ad's Destroy or destructor) stops them for good, waiting for a raise in progress.
// Owned by its ad object; worker jobs hold it only weakly.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ads/AdSdk.h"
#include "platform/ads/HouseAdFill.h"
#include "platform/ads/HouseAdOverlay.h"
#include "platform/ads/HouseAdWorker.h"

class HouseAdUnit : public std::enable_shared_from_this<HouseAdUnit> {
public:
    class Sink {
    public:
        virtual ~Sink() = default;
        virtual void RaiseLoaded() = 0;
        virtual void RaiseFailedToLoad(const std::string& message) = 0;
        virtual void RaiseOpening() {}
        virtual void RaiseRewarded(const AdReward&) {}
        virtual void RaiseClosed() {}
        virtual void RaiseLeavingApplication() {}
    };

    // format: "interstitial", "rewarded" or "banner".
    HouseAdUnit(std::shared_ptr<HouseAdWorker> worker, std::string format, std::string unitId, Sink& sink);
    ~HouseAdUnit();

    // Main thread. A load while one runs is ignored (logged).
    void Load(const std::string& unitId);
    void Load() { Load(_unitId); }
    bool IsLoaded() const;
    // Interstitial and rewarded: puts the loaded ad up (it is used up). Banner: shows the
    // loaded strip (it stays loaded). Without a loaded ad, nothing happens (logged).
    void Show();
    void Hide();  // banner only
    // Sends nothing more and takes the ad off the screen.
    void Detach();
    // Makes the unit as new, for its ad object to be loaded again: unloaded, off the
    // screen, its running load and whatever it queued before (notifications, reports)
    // dropped; the sink stays. Waits for a raise in progress, like Detach. False once
    // detached. Main thread.
    bool Reset();
    std::string adapter() const;

private:
    enum class State { Idle, Loading, Loaded };
    // Queues a notification behind the work already on the worker.
    void Notify(std::function<void(Sink&)> raise);
    // Whether what was queued in epoch may still go out (not detached, not reset since).
    bool Current(std::uint64_t epoch) const;
    void Report(const char* event);
    void Click();
    void Finish(std::uint64_t generation, bool ok, HouseAdFill fill, const std::string& error);
    HouseAdOverlay::Callbacks MakeCallbacks();

    const std::shared_ptr<HouseAdWorker> _worker;
    const std::string _format;
    const std::uint64_t _owner;  // tells this unit's ads apart on the overlay

    mutable std::mutex _mutex;
    State _state = State::Idle;         // guarded by _mutex
    std::uint64_t _generation = 0;      // guarded by _mutex: of the load
    std::uint64_t _epoch = 0;           // guarded by _mutex: of the Reset
    HouseAdFill _fill;                  // guarded by _mutex: the loaded one
    std::string _adapter;               // guarded by _mutex
    bool _detached = false;             // guarded by _mutex
    std::string _unitId;                // guarded by _mutex

    // Held for a raise, so Detach can wait one out; recursive for a handler that destroys
    // its own ad object.
    std::recursive_mutex _raiseMutex;
    Sink* _sink;  // guarded by _raiseMutex; null once detached

    // What is on screen, main thread only.
    std::string _shownFillId, _shownLink;
    bool _bannerShown = false;
};
