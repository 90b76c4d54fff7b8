/*
 * Forwards the rewarded video calls to a HouseAdUnit that starts with an empty unit id, because
 * each LoadAd passes its own.
 */
#include "platform/ads/HouseRewardBasedVideoAd.h"

HouseRewardBasedVideoAd::HouseRewardBasedVideoAd(std::shared_ptr<HouseAdWorker> worker)
    : _unit(std::make_shared<HouseAdUnit>(std::move(worker), "rewarded", std::string(), static_cast<HouseAdUnit::Sink&>(*this))) {}

// Ends the raises before this object, their sink, goes.
HouseRewardBasedVideoAd::~HouseRewardBasedVideoAd() { _unit->Detach(); }

void HouseRewardBasedVideoAd::LoadAd(const AdRequest&, const std::string& adUnitId) { _unit->Load(adUnitId); }
bool HouseRewardBasedVideoAd::IsLoaded() const { return _unit->IsLoaded(); }
void HouseRewardBasedVideoAd::Show() { _unit->Show(); }
std::string HouseRewardBasedVideoAd::MediationAdapterClassName() const { return _unit->adapter(); }
