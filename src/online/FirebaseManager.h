// The two remotely tuned values: how many second chances a run may offer and how many
// eligible game overs are skipped between two interstitials. The scene's manager, when
// first active, becomes THIS, registers the defaults and fetches the remote values once
// (the fetch's completion may run on another thread and only writes the two integers).
// Until then, and with no scene manager at all, THIS is a stand-by manager answering -1
// and 0.
#pragma once

#include <atomic>
#include <memory>

#include "platform/Component.h"

class IRemoteConfigSdk;

struct FirebaseConstant {
    FirebaseConstant() = delete;
    static constexpr const char* SecondChanceTimes = "second_chance_times";
    static constexpr const char* SecondChanceTimesDebug = "second_chance_times_debug";
    static constexpr const char* InterstitialIntervalTimes = "Interstitial_Interval_Times";
    static constexpr const char* InterstitialIntervalTimesDebug = "Interstitial_Interval_Times_debug";
};

class FirebaseManager : public Component {
public:
    static constexpr int DEFAULT_SECOND_CHANCE_TIMES = -1;  // no limit
    static constexpr int DEFAULT_INTERSTITIAL_INTERVAL_TIMES = 0;

    // The manager Instance returns: the stand-by one until a scene's manager starts, and
    // again once that one is destroyed.
    static FirebaseManager* THIS;
    static FirebaseManager& Instance();

    bool IsDebugMode = false;  // read the "_debug" keys
    // The SDK fetched from; null: RemoteConfigSdk::Default() at Start.
    IRemoteConfigSdk* sdk = nullptr;

    // -1: no limit; 0: none; n > 0: at most n per run.
    std::atomic<int> secondChanceTimes{DEFAULT_SECOND_CHANCE_TIMES};
    // The pacing interval, never negative.
    std::atomic<int> interstitialIntervalTimes{DEFAULT_INTERSTITIAL_INTERVAL_TIMES};

    int GetSecondChanceTimes() const { return secondChanceTimes.load(); }
    int GetInterstitialIntervalTimes() const { return interstitialIntervalTimes.load(); }

    ~FirebaseManager() override;

    void Start() override;
    void OnDestroy() override;

    // The completion's steps: activate, then read both values (any thread).
    void OnFetchComplete();
    void SyncInterstitialIntervalTimes();
    void SyncRewardIntervalHour();

private:
    struct CompletionGuard;
    // Cuts the running fetch's completion off this manager (waits if it is running).
    void Detach();

    IRemoteConfigSdk* _sdk = nullptr;  // the one Start fetched from
    std::shared_ptr<CompletionGuard> _guard;
};
