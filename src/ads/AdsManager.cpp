/*
 * Passes the game's ad requests to the adapter and raises the adapter's rewarded-video events
 * again as its own, so screens need to know only this class. A game over starts a delayed sequence
 * that ends in either a show or a load. Without an adapter, requests do nothing and availability
 * is false.
 */
#include "ads/AdsManager.h"

#include "ads/AdmobManager.h"
#include "flow/GameState.h"
#include "platform/GameObject.h"
#include "platform/Log.h"

namespace {
constexpr const char* TAG = "AdsManager";
}

AdmobManager* AdsManager::admobManager() const { return _admobManager.Get(); }

void AdsManager::Awake() {
    _admobManager = gameObject().GetComponent<AdmobManager>();
    if (AdmobManager* admob = _admobManager.Get()) {
        admob->Init();
        Listen(admob->RewardedVideoFinishedEvent, &AdsManager::OnRewardedVideoFinished);
        Listen(admob->RewardedVideoLoadedEvent, &AdsManager::OnRewardedVideoLoaded);
    } else {
        Log::Error("%s: no AdmobManager on '%s'; no ads will show", TAG, gameObject().name.c_str());
    }
    if (GameState* gs = _gameState.Get()) Listen(gs->OnGameOverEvent, &AdsManager::OnGameOver);
}

bool AdsManager::IsAnyRewardedVideoAvailable() {
    AdmobManager* admob = _admobManager.Get();
    if (!admob) return false;
    // The second check usually still answers false, since a load takes time; a caller then waits
    // for RewardedVideoLoadedEvent or asks again.
    if (!admob->IsRewardedVideoLoaded()) admob->RequestRewardVideo();
    return admob->IsRewardedVideoLoaded();
}

void AdsManager::ShowRewardedVideo() {
    if (AdmobManager* admob = _admobManager.Get()) admob->ShowRewardedAd();
}

void AdsManager::ShowInterstitial() { StartSequence(ShowInterstitialAfterDelay()); }

Sequence AdsManager::ShowInterstitialAfterDelay() {
    // Game time: a game over while the game is frozen waits until it runs again.
    co_await WaitForSeconds{INTERSTITIAL_DELAY};
    TryToShowAdmobInterstitial();
}

void AdsManager::TryToShowAdmobInterstitial() {
    AdmobManager* admob = _admobManager.Get();
    if (!admob) return;
    if (admob->IsInterstitialLoaded()) {
        // Loaded does not mean shown: the adapter's pacing rule may pass over this turn. With an
        // interval of 2 it shows at totalTimes 0, 3 and 6.
        admob->ShowInterstitial();
    } else {
        admob->RequestInterstitial();
    }
}

void AdsManager::OnGameOver() { ShowInterstitial(); }

void AdsManager::OnRewardedVideoFinished(bool isSuccess) { RewardedVideoFinishedEvent.Invoke(isSuccess); }

void AdsManager::OnRewardedVideoLoaded() { RewardedVideoLoadedEvent.Invoke(); }
