// An ad SDK the test drives: loads wait until the test completes them, shows wait until
// the test closes them, and each notification is raised either on the calling (test)
// thread or, with offThread set, on a thread of its own, as a real SDK may. Records what
// the adapter asked for.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads/AdSdk.h"

// Hands out ads that do no work of their own: the adapter's calls only count and flip flags, and
// the test's calls (CompleteLoad, Click, Close, Reward) invoke the ads' events. Each ad keeps a
// raw pointer back to this object and sends its events through Raise, so offThread governs them
// all and the fake must outlive the use of its ads. Interstitials and banners are made per request
// and also held in lists here; the rewarded video is a single member reused for every load. A
// typical run is create, LoadAd, CompleteLoad(true), Show, Close.
class FakeAdSdk : public IAdSdk {
public:
    // Raise notifications on a fresh thread (joined before the call returns, so the test
    // stays in step).
    bool offThread = false;

    // The join makes whatever a handler wrote visible to the test without a lock. A handler that
    // waits for the calling thread to do something would hang here.
    template <typename F>
    void Raise(F&& raise) {
        if (!offThread) {
            raise();
            return;
        }
        // Callers may pass lambdas that capture locals by reference, since the thread ends before
        // this call does.
        std::thread t(std::forward<F>(raise));
        t.join();
    }

    struct Interstitial : IInterstitialAd {
        FakeAdSdk* sdk = nullptr;
        std::string unitId;
        int loads = 0, shows = 0;
        bool loaded = false, destroyed = false;
        bool recyclable = false;  // like the house SDK's; else single-use
        int recycles = 0;
        std::string adapter = "HouseAdapter";

        void LoadAd(const AdRequest&) override { ++loads; }
        bool IsLoaded() const override { return loaded && !destroyed; }
        void Show() override {
            // An ad that isn't ready is neither counted nor announced, so shows counts only real
            // showings.
            if (!IsLoaded()) return;
            ++shows;
            // Cleared before the event, so a handler that asks IsLoaded gets false and another
            // Show needs a new CompleteLoad(true).
            loaded = false;
            sdk->Raise([this] { OnAdOpening.Invoke(); });
        }
        // With the handlers dropped, a later Click or Close reaches none of them. The object
        // itself stays in interstitials, so its counters can still be read.
        void Destroy() override {
            destroyed = true;
            OnAdLoaded.Clear();
            OnAdFailedToLoad.Clear();
            OnAdOpening.Clear();
            OnAdClosed.Clear();
            OnAdLeavingApplication.Clear();
        }
        std::string MediationAdapterClassName() const override { return adapter; }
        // Success keeps the handlers but needs a new load: after one load and show, Recycle gives
        // recycles 1 with loads still 1, and the next LoadAd makes it 2.
        bool Recycle() override {
            if (!recyclable || destroyed) return false;
            ++recycles;
            loaded = false;
            return true;
        }

        // Test side.
        void CompleteLoad(bool ok, const std::string& message = "No fill") {
            if (destroyed) return;
            // A failure leaves the flag alone, so an ad loaded earlier stays ready.
            if (ok) loaded = true;
            sdk->Raise([&] { ok ? OnAdLoaded.Invoke() : OnAdFailedToLoad.Invoke(message); });
        }
        void Click() { sdk->Raise([this] { OnAdLeavingApplication.Invoke(); }); }
        void Close() { sdk->Raise([this] { OnAdClosed.Invoke(); }); }
    };

    struct RewardedVideo : IRewardBasedVideoAd {
        FakeAdSdk* sdk = nullptr;
        int loads = 0, shows = 0;
        bool loaded = false;
        std::string lastUnitId;
        std::string adapter = "HouseAdapter";

        void LoadAd(const AdRequest&, const std::string& adUnitId) override {
            ++loads;
            lastUnitId = adUnitId;
        }
        bool IsLoaded() const override { return loaded; }
        void Show() override {
            if (!loaded) return;
            ++shows;
            loaded = false;
            sdk->Raise([this] { OnAdOpening.Invoke(); });
        }
        std::string MediationAdapterClassName() const override { return adapter; }

        void CompleteLoad(bool ok, const std::string& message = "No fill") {
            if (ok) loaded = true;
            sdk->Raise([&] { ok ? OnAdLoaded.Invoke() : OnAdFailedToLoad.Invoke(message); });
        }
        // Independent of Show and Close, so the test picks the order, or closes without a reward.
        void Reward() { sdk->Raise([this] { OnAdRewarded.Invoke(AdReward{"revive", 1.0}); }); }
        void Click() { sdk->Raise([this] { OnAdLeavingApplication.Invoke(); }); }
        void Close() { sdk->Raise([this] { OnAdClosed.Invoke(); }); }
    };

    // Has no loaded flag: Show counts every call, even before a load completes.
    struct Banner : IBannerView {
        FakeAdSdk* sdk = nullptr;
        int loads = 0, shows = 0;
        bool destroyed = false;
        std::string adapter = "HouseAdapter";

        void LoadAd(const AdRequest&) override { ++loads; }
        void Show() override { ++shows; }
        void Hide() override {}
        void Destroy() override {
            destroyed = true;
            OnAdLoaded.Clear();
            OnAdFailedToLoad.Clear();
            OnAdOpening.Clear();
        }
        std::string MediationAdapterClassName() const override { return adapter; }

        void CompleteLoad(bool ok, const std::string& message = "No fill") {
            sdk->Raise([&] { ok ? OnAdLoaded.Invoke() : OnAdFailedToLoad.Invoke(message); });
        }
        // A banner's click is reported as OnAdOpening, where the other two kinds raise
        // OnAdLeavingApplication.
        void Click() { sdk->Raise([this] { OnAdOpening.Invoke(); }); }
    };

    FakeAdSdk() { video.sdk = this; }

    void Initialize(const std::string& id) override {
        ++initializations;
        appId = id;
    }
    std::shared_ptr<IInterstitialAd> CreateInterstitial(const std::string& adUnitId) override {
        auto ad = std::make_shared<Interstitial>();
        ad->sdk = this;
        ad->unitId = adUnitId;
        // Shared ownership keeps lastInterstitial's pointer valid after the adapter lets go of the
        // ad.
        interstitials.push_back(ad);
        return ad;
    }
    IRewardBasedVideoAd& RewardBasedVideo() override { return video; }
    std::shared_ptr<IBannerView> CreateBanner(const std::string&, AdSize, AdPosition) override {
        auto banner = std::make_shared<Banner>();
        banner->sdk = this;
        banners.push_back(banner);
        return banner;
    }

    // The newest interstitial or banner made (null before any).
    Interstitial* lastInterstitial() { return interstitials.empty() ? nullptr : interstitials.back().get(); }
    Banner* lastBanner() { return banners.empty() ? nullptr : banners.back().get(); }

    int initializations = 0;
    std::string appId;
    std::vector<std::shared_ptr<Interstitial>> interstitials;
    std::vector<std::shared_ptr<Banner>> banners;
    RewardedVideo video;
};
