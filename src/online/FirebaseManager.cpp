#include "online/FirebaseManager.h"

#include <climits>
#include <cmath>
#include <memory>
#include <mutex>

#include "platform/Log.h"
#include "platform/RemoteConfigSdk.h"

namespace {

FirebaseManager& StandBy() {
    static FirebaseManager standBy;
    return standBy;
}

const char* StatusName(FetchStatus status) {
    switch (status) {
        case FetchStatus::Success: return "succeeded";
        case FetchStatus::Failure: return "failed";
        case FetchStatus::Cancelled: return "was cancelled";
    }
    return "ended";
}

// A remote number truncated toward zero. Remote values are outside data: one past the
// int range is clamped, since the cast alone would be undefined.
int WholeNumber(const ConfigValue& value) {
    const double whole = std::trunc(value.DoubleValue());
    if (whole >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (whole <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(whole);
}

}  // namespace

// Shared by the manager and its fetch's completion, which may outlive the manager and
// runs on another thread: the completion reaches the manager only through it.
struct FirebaseManager::CompletionGuard {
    std::mutex mutex;
    FirebaseManager* manager = nullptr;  // null once the manager is gone
};

FirebaseManager* FirebaseManager::THIS = &StandBy();

FirebaseManager& FirebaseManager::Instance() { return THIS ? *THIS : StandBy(); }

FirebaseManager::~FirebaseManager() {
    Detach();
    if (THIS == this) THIS = &StandBy();
}

void FirebaseManager::Start() {
    THIS = this;
    _sdk = sdk ? sdk : &RemoteConfigSdk::Default();
    // The defaults go in before the fetch: its completion may run at once on another
    // thread, and reading before them would turn the no-limit default into "none".
    _sdk->SetDefaults({{FirebaseConstant::SecondChanceTimes, DEFAULT_SECOND_CHANCE_TIMES},
                       {FirebaseConstant::SecondChanceTimesDebug, DEFAULT_SECOND_CHANCE_TIMES},
                       {FirebaseConstant::InterstitialIntervalTimes, DEFAULT_INTERSTITIAL_INTERVAL_TIMES},
                       {FirebaseConstant::InterstitialIntervalTimesDebug, DEFAULT_INTERSTITIAL_INTERVAL_TIMES}});
    _guard = std::make_shared<CompletionGuard>();
    _guard->manager = this;
    std::shared_ptr<CompletionGuard> guard = _guard;
    _sdk->FetchAsync(0, [guard](FetchStatus status, const std::string& message) {
        std::lock_guard lock(guard->mutex);
        if (!guard->manager) return;  // the manager went before its answer
        Log::Info("FirebaseManager: the remote config fetch %s: %s", StatusName(status), message.c_str());
        guard->manager->OnFetchComplete();
    });
}

void FirebaseManager::OnDestroy() {
    Detach();
    if (THIS == this) THIS = &StandBy();
}

void FirebaseManager::Detach() {
    if (!_guard) return;
    // Waits for a completion running on another thread to end.
    std::lock_guard lock(_guard->mutex);
    _guard->manager = nullptr;
    _guard.reset();
}

void FirebaseManager::OnFetchComplete() {
    if (!_sdk) return;
    _sdk->ActivateFetched();
    SyncInterstitialIntervalTimes();
    SyncRewardIntervalHour();
}

void FirebaseManager::SyncInterstitialIntervalTimes() {
    if (!_sdk) return;
    const char* key = IsDebugMode ? FirebaseConstant::InterstitialIntervalTimesDebug : FirebaseConstant::InterstitialIntervalTimes;
    const int n = WholeNumber(_sdk->GetValue(key));
    interstitialIntervalTimes.store(n <= 0 ? 0 : n);
}

void FirebaseManager::SyncRewardIntervalHour() {
    if (!_sdk) return;
    const char* key = IsDebugMode ? FirebaseConstant::SecondChanceTimesDebug : FirebaseConstant::SecondChanceTimes;
    const int n = WholeNumber(_sdk->GetValue(key));
    secondChanceTimes.store(n < 0 ? -1 : n);
}
