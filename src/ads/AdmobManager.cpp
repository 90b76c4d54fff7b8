/*
 * Loads, shows and reports interstitial, rewarded video and banner ads through an SDK whose
 * notifications may arrive on another thread. Init comes first, as it supplies the SDK and the
 * dispatcher that the rest relies on. The handlers change the loading, reward and closed flags on
 * the raising thread and pass statistics and onAdActivity events to the main thread. Closing an
 * interstitial or a video queues the next load; closing a video also starts a countdown in Update,
 * which ends in RewardedVideoFinishedEvent. OnDestroy cuts the subscriptions first and then
 * disables work still queued.
 */
#include "ads/AdmobManager.h"

#include <algorithm>

#include "online/AdEnv.h"
#include "online/FirebaseManager.h"
#include "online/StatisticsManager.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "progression/GuideManager.h"

namespace {
constexpr const char* TAG = "AdmobManager";
// After a failed banner the handler waits this long and then requests nothing.
constexpr float BANNER_FAILURE_WAIT = 5.0f;

// The handle is emptied after use because it can come through here twice: a loaded banner drops
// its first two handles, and DropBannerHandlers later passes all three.
template <typename... A>
void Drop(SdkEvent<A...>& e, EventHandle& h) {
    e.Unsubscribe(h);
    h = {};
}
}  // namespace

// ---- Main-thread hand-over.

void AdmobManager::OnMainThread(Work work) {
    // On the main thread, or before Init has set the dispatcher, the work runs inside the caller,
    // so its effects are complete when the notification returns. From another thread it is queued
    // and runs later.
    if (!_dispatcher || _dispatcher->IsMainThread()) {
        work();
        return;
    }
    PostToMainThread(std::move(work));
}

// Queues even when called on the main thread, which lets a handler put off work that must not run
// inside the notification. Without a dispatcher the work is dropped, whereas OnMainThread would
// run it at once.
void AdmobManager::PostToMainThread(Work work) {
    if (!_dispatcher) return;
    // The queued function keeps its own copy of _life, so it can find out that the manager is gone
    // without touching this. Once OnDestroy has stored null there, the work is skipped.
    _dispatcher->Post([life = _life, work = std::move(work)] {
        if (life->load()) work();
    });
}

void AdmobManager::SendWithAdapter(const char* action, const std::string& adapter) {
    StatisticsManager::Instance().Send(AdEnv::TYPE, action, {adapter});
}

// ---- Operations (main thread).

void AdmobManager::Init() {
    // Set before the SDK starts, so that a notification raised on another thread during the first
    // loads already has a queue to go to.
    _dispatcher = &scene().dispatcher;
    // An SDK assigned before Init is kept; the default one fills in when there is none.
    if (!sdk) sdk = &AdSdk::Default();
    sdk->Initialize(admobAppIDAndroid);
    InitInterstitial();
    // InitInterstitial has already started a load, so this normally returns at once. It has an
    // effect if that load has failed in the meantime and cleared the loading flag: then it tries
    // again.
    RequestInterstitial();
    InitRewardBasedVideo();
    RequestRewardVideo();
}

void AdmobManager::InitInterstitial() {
    if (!sdk) {
        Log::Error("%s: InitInterstitial before Init; nothing loaded", TAG);
        return;
    }
    // Set ahead of LoadAd, as for the video, so that a failure raised during the call is not
    // overwritten.
    isInterstitialLoading = true;
    interstitial = sdk->CreateInterstitial(AdmobInterestitalID);
    IInterstitialAd& ad = *interstitial;
    // The order here is fixed by DropInterstitialHandlers, which pairs handle 0 with loaded, 1
    // with failed, 2 with closed, 3 with leaving and 4 with opening. A new subscription must be
    // added at the same index in both places.
    _interstitialHandles = {
        ad.OnAdLoaded.Subscribe([this] { HandleInterstitialLoaded(); }),
        ad.OnAdFailedToLoad.Subscribe([this](const std::string& m) { HandleInterstitialFailedToLoad(m); }),
        ad.OnAdClosed.Subscribe([this] { onInterstitialClosed(); }),
        ad.OnAdLeavingApplication.Subscribe([this] { HandleOnAdLeavingApplication(); }),
        ad.OnAdOpening.Subscribe([this] { HandleOnAdOpened(); }),
    };
    ad.LoadAd(sdk->CreateAdRequest());
    onAdActivity.Invoke(AdFormat::Interstitial, AdActivity::LoadStarted);
}

void AdmobManager::RequestInterstitial() {
    if (!interstitial || isInterstitialLoading || interstitial->IsLoaded()) return;
    // Where the SDK can, the same object loads again with its handlers: a game over after
    // a failed load makes nothing new.
    if (interstitial->Recycle()) {
        isInterstitialLoading = true;
        interstitial->LoadAd(sdk->CreateAdRequest());
        onAdActivity.Invoke(AdFormat::Interstitial, AdActivity::LoadStarted);
        return;
    }
    // This order matters: the handlers go while the ad still exists, so destroying it cannot call
    // back into this object, and the pointer is cleared before InitInterstitial creates the
    // replacement and subscribes afresh.
    DropInterstitialHandlers();
    interstitial->Destroy();
    interstitial.reset();
    InitInterstitial();
}

bool AdmobManager::IsInterstitialLoaded() const { return interstitial && interstitial->IsLoaded(); }

// Calls made while no ad is loaded return before the counter and so do not use up a turn.
void AdmobManager::ShowInterstitial() {
    if (!IsInterstitialLoaded()) return;
    // Widened: a huge remote interval must not overflow the divisor.
    const long long every = static_cast<long long>(std::max(0, FirebaseManager::Instance().GetInterstitialIntervalTimes())) + 1;
    // With an interval of 2, every is 3: the ad shows at totalTimes 0, 3 and 6 and is skipped at
    // 1, 2, 4 and 5. An interval of 0, or a negative one raised to 0, gives 1 and shows the ad
    // each time.
    if (totalTimes % every == 0) interstitial->Show();
    ++totalTimes;
}

void AdmobManager::InitRewardBasedVideo() {
    if (!sdk) {
        Log::Error("%s: InitRewardBasedVideo before Init; no video", TAG);
        return;
    }
    // The object is the SDK's one for the whole app: never subscribe to it twice.
    if (rewardBasedVideo) DropRewardedVideoHandlers();
    rewardBasedVideo = &sdk->RewardBasedVideo();
    IRewardBasedVideoAd& video = *rewardBasedVideo;
    // DropRewardedVideoHandlers relies on these positions. Opening comes before leaving here, the
    // reverse of the interstitial's list.
    _videoHandles = {
        video.OnAdLoaded.Subscribe([this] { HandleRewardBasedVideoLoaded(); }),
        video.OnAdFailedToLoad.Subscribe([this](const std::string& m) { HandleRewardBasedVideoFailedToLoad(m); }),
        video.OnAdRewarded.Subscribe([this](const AdReward& r) { HandleRewardBasedVideoRewarded(r); }),
        video.OnAdClosed.Subscribe([this] { HandleRewardBasedVideoClosed(); }),
        video.OnAdOpening.Subscribe([this] { HandleRewardBasedVideoOpened(); }),
        video.OnAdLeavingApplication.Subscribe([this] { HandleRewardBasedVideoLeftApplication(); }),
    };
}

void AdmobManager::RequestRewardVideo() {
    if (!rewardBasedVideo || isRewardVideoLoading || rewardBasedVideo->IsLoaded()) return;
    // Set before the load: its failure may come from another thread before LoadAd returns,
    // and must not be overwritten by a late "loading".
    isRewardVideoLoading = true;
    rewardBasedVideo->LoadAd(sdk->CreateAdRequest(), AdmobRewardVideoID);
    onAdActivity.Invoke(AdFormat::RewardedVideo, AdActivity::LoadStarted);
}

bool AdmobManager::IsRewardedVideoLoaded() const { return rewardBasedVideo && rewardBasedVideo->IsLoaded(); }

// With no video ready this starts a load and shows nothing; the video does not appear by itself
// when the load ends, so the caller has to ask again.
void AdmobManager::ShowRewardedAd() {
    if (!IsRewardedVideoLoaded()) {
        RequestRewardVideo();
        return;
    }
    // Cleared before Show, so that a reward from the previous video cannot count for this one and
    // a reward raised by this one is not wiped.
    hasReward = false;
    rewardBasedVideo->Show();
}

// Replaces the current banner whether or not it is still loading, unlike the other two requests,
// which return while a load is under way. The banner appears later, when BannerViewOnOnAdLoaded
// calls ShowBanner.
void AdmobManager::RequestBanner() {
    if (!sdk) {
        Log::Error("%s: RequestBanner before Init; no banner", TAG);
        return;
    }
    if (bannerView) {
        DropBannerHandlers();
        bannerView->Destroy();
    }
    bannerView = sdk->CreateBanner(AdmobBannerID, AdSize::Banner, AdPosition::Bottom);
    IBannerView& banner = *bannerView;
    _bannerHandles = {
        banner.OnAdLoaded.Subscribe([this] { BannerViewOnOnAdLoaded(); }),
        banner.OnAdFailedToLoad.Subscribe([this](const std::string& m) { OnAdFailedToLoad(m); }),
        banner.OnAdOpening.Subscribe([this] { HandleOnBannerAdOpened(); }),
    };
    banner.LoadAd(sdk->CreateAdRequest());
    onAdActivity.Invoke(AdFormat::Banner, AdActivity::LoadStarted);
}

void AdmobManager::ShowBanner() {
    if (!bannerView) return;
    // The show statistic is sent here and not from the opening notification, which for a banner is
    // reported as a click.
    SendWithAdapter(AdEnv::ACTION_BANNER_SHOW, bannerView->MediationAdapterClassName());
    bannerView->Show();
}

// ---- Settling countdown and outcome.

void AdmobManager::Update() {
    // HandleRewardBasedVideoClosed sets isClose. The outcome is held back until the countdown
    // ends, so a reward notification that arrives shortly after the closing one still counts.
    if (!isClose) return;
    // Adds a fixed step per call, so the length of the wait follows the number of updates and not
    // the measured time.
    timer += SETTLE_STEP;
    if (timer < SETTLE_TIME) return;
    // Cleared before the outcome goes out: a listener that shows the next video at once
    // starts a countdown of its own.
    isClose = false;
    timer = 0.0f;
    DelayReward();
}

void AdmobManager::DelayReward() {
    // Read once, because the SDK's thread may set hasReward at any moment: the skip statistic and
    // the event then agree on the outcome.
    const bool rewarded = hasReward;
    if (!rewarded) {
        SendWithAdapter(AdEnv::ACTION_REWARD_SKIP, rewardBasedVideo ? rewardBasedVideo->MediationAdapterClassName() : "");
    }
    RewardedVideoFinishedEvent.Invoke(rewarded);
}

// ---- Notification handlers: flags at once, the rest on the main thread.

void AdmobManager::HandleInterstitialLoaded() {
    isInterstitialLoading = false;
    OnMainThread([this] { onAdActivity.Invoke(AdFormat::Interstitial, AdActivity::Loaded); });
}

void AdmobManager::HandleInterstitialFailedToLoad(const std::string& message) {
    isInterstitialLoading = false;
    // The message is captured by value, since the caller's string may be gone by the time the
    // queued work runs.
    OnMainThread([this, message] {
        Log::Info("%s: interstitial failed to load: %s", TAG, message.c_str());
        onAdActivity.Invoke(AdFormat::Interstitial, AdActivity::LoadFailed);
    });
}

void AdmobManager::HandleOnAdOpened() {
    OnMainThread([this] {
        // The ad is looked up when the work runs, and by then a quit may have released it; the
        // statistic then goes out with an empty adapter name.
        SendWithAdapter(AdEnv::ACTION_INTERSTITIAL_SHOW, interstitial ? interstitial->MediationAdapterClassName() : "");
        onAdActivity.Invoke(AdFormat::Interstitial, AdActivity::Shown);
    });
}

void AdmobManager::HandleOnAdLeavingApplication() {
    OnMainThread([this] {
        SendWithAdapter(AdEnv::ACTION_INTERSTITIAL_CLICK, interstitial ? interstitial->MediationAdapterClassName() : "");
        onAdActivity.Invoke(AdFormat::Interstitial, AdActivity::Clicked);
    });
}

void AdmobManager::onInterstitialClosed() {
    OnMainThread([this] { onAdActivity.Invoke(AdFormat::Interstitial, AdActivity::Closed); });
    // Never inside the closed notification itself: the reload destroys the ad raising it.
    PostToMainThread([this] { RequestInterstitial(); });
}

void AdmobManager::HandleRewardBasedVideoLoaded() {
    isRewardVideoLoading = false;
    OnMainThread([this] {
        onAdActivity.Invoke(AdFormat::RewardedVideo, AdActivity::Loaded);
        RewardedVideoLoadedEvent.Invoke();
    });
}

void AdmobManager::HandleRewardBasedVideoFailedToLoad(const std::string& message) {
    isRewardVideoLoading = false;
    OnMainThread([this, message] {
        Log::Info("%s: rewarded video failed to load: %s", TAG, message.c_str());
        onAdActivity.Invoke(AdFormat::RewardedVideo, AdActivity::LoadFailed);
    });
}

void AdmobManager::HandleRewardBasedVideoRewarded(const AdReward& /*reward*/) {
    // Set at once and not through the queue, so that the countdown in Update sees it even if the
    // queued work has yet to run.
    hasReward = true;
    OnMainThread([this] { onAdActivity.Invoke(AdFormat::RewardedVideo, AdActivity::Rewarded); });
}

void AdmobManager::HandleRewardBasedVideoOpened() {
    OnMainThread([this] {
        SendWithAdapter(AdEnv::ACTION_REWARD_SHOW, rewardBasedVideo ? rewardBasedVideo->MediationAdapterClassName() : "");
        onAdActivity.Invoke(AdFormat::RewardedVideo, AdActivity::Shown);
    });
}

void AdmobManager::HandleRewardBasedVideoLeftApplication() {
    OnMainThread([this] {
        SendWithAdapter(AdEnv::ACTION_REWARD_CLICK, rewardBasedVideo ? rewardBasedVideo->MediationAdapterClassName() : "");
        onAdActivity.Invoke(AdFormat::RewardedVideo, AdActivity::Clicked);
    });
}

void AdmobManager::HandleRewardBasedVideoClosed() {
    // Starts the countdown in Update. The reload queued below may begin before it ends; that does
    // not disturb the outcome, as loading leaves hasReward alone and ShowRewardedAd is what clears
    // it.
    isClose = true;
    OnMainThread([this] { onAdActivity.Invoke(AdFormat::RewardedVideo, AdActivity::Closed); });
    PostToMainThread([this] { RequestRewardVideo(); });
}

void AdmobManager::BannerViewOnOnAdLoaded() {
    OnMainThread([this] {
        if (bannerView) {
            // With these two handlers gone, a later load or failure of the same banner is no
            // longer handled, so it is not shown and counted again. The opening handler stays,
            // because clicks come after this point.
            Drop(bannerView->OnAdLoaded, _bannerHandles[0]);
            Drop(bannerView->OnAdFailedToLoad, _bannerHandles[1]);
        }
        onAdActivity.Invoke(AdFormat::Banner, AdActivity::Loaded);
        ShowBanner();
    });
    // The login hint moves aside for the banner.
    PostToMainThread([] {
        // The guide manager is looked up when the work runs, and may not exist then.
        if (GuideManager* guides = GuideManager::instance) guides->MoveFBGuideText();
    });
}

void AdmobManager::OnAdFailedToLoad(const std::string& message) {
    OnMainThread([this, message] {
        Log::Info("%s: banner failed to load: %s", TAG, message.c_str());
        // The failed view itself stays in bannerView without handlers until the next RequestBanner
        // destroys it.
        DropBannerHandlers();
        onAdActivity.Invoke(AdFormat::Banner, AdActivity::LoadFailed);
        // The wait stays, but nothing follows it: a failed banner is not requested again.
        Invoke([] { Log::Info("%s: no new banner requested after the failure", TAG); }, BANNER_FAILURE_WAIT, true);
    });
}

void AdmobManager::HandleOnBannerAdOpened() {
    OnMainThread([this] {
        // For a banner, opening means that the player tapped it, so it counts as a click. For the
        // interstitial and the video, opening counts as a show and leaving the application as the
        // click.
        SendWithAdapter(AdEnv::ACTION_BANNER_CLICK, bannerView ? bannerView->MediationAdapterClassName() : "");
        onAdActivity.Invoke(AdFormat::Banner, AdActivity::Clicked);
    });
}

// ---- Lifecycle.

void AdmobManager::DropInterstitialHandlers() {
    if (!interstitial) return;
    IInterstitialAd& ad = *interstitial;
    Drop(ad.OnAdLoaded, _interstitialHandles[0]);
    Drop(ad.OnAdFailedToLoad, _interstitialHandles[1]);
    Drop(ad.OnAdClosed, _interstitialHandles[2]);
    Drop(ad.OnAdLeavingApplication, _interstitialHandles[3]);
    Drop(ad.OnAdOpening, _interstitialHandles[4]);
}

void AdmobManager::DropRewardedVideoHandlers() {
    if (!rewardBasedVideo) return;
    IRewardBasedVideoAd& video = *rewardBasedVideo;
    Drop(video.OnAdLoaded, _videoHandles[0]);
    Drop(video.OnAdFailedToLoad, _videoHandles[1]);
    Drop(video.OnAdRewarded, _videoHandles[2]);
    Drop(video.OnAdClosed, _videoHandles[3]);
    Drop(video.OnAdOpening, _videoHandles[4]);
    Drop(video.OnAdLeavingApplication, _videoHandles[5]);
}

// After a successful load the first two handles are already empty and the opening one is what
// remains to be removed.
void AdmobManager::DropBannerHandlers() {
    if (!bannerView) return;
    IBannerView& banner = *bannerView;
    Drop(banner.OnAdLoaded, _bannerHandles[0]);
    Drop(banner.OnAdFailedToLoad, _bannerHandles[1]);
    Drop(banner.OnAdOpening, _bannerHandles[2]);
}

// Releases the interstitial alone; the video and banner subscriptions last until OnDestroy, where
// the interstitial's part then finds a null pointer and does nothing.
void AdmobManager::OnApplicationQuit() {
    gameQuit = true;
    if (interstitial) {
        DropInterstitialHandlers();
        interstitial->Destroy();
        interstitial.reset();
    }
}

void AdmobManager::OnDestroy() {
    // Also after a quit: the rewarded video is the SDK's for the whole app, and its
    // thread must not call into a dead adapter. Unsubscribe waits for a raise under way.
    DropInterstitialHandlers();
    DropRewardedVideoHandlers();
    DropBannerHandlers();
    // Comes after the unsubscribing, when no handler can queue anything more. Work already in the
    // queue holds a copy of _life, reads null from it and does nothing.
    _life->store(nullptr);
}
