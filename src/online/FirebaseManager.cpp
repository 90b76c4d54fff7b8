// TEMPORARY base for parallel work: replaced by the remote-configuration manager.
#include "online/FirebaseManager.h"

namespace {
FirebaseManager& StandBy() {
    static FirebaseManager standBy;
    return standBy;
}
}  // namespace

FirebaseManager* FirebaseManager::THIS = nullptr;
FirebaseManager& FirebaseManager::Instance() { return THIS ? *THIS : StandBy(); }
void FirebaseManager::Start() {}
void FirebaseManager::OnDestroy() {}
void FirebaseManager::OnFetchComplete() {}
void FirebaseManager::SyncInterstitialIntervalTimes() {}
void FirebaseManager::SyncRewardIntervalHour() {}
