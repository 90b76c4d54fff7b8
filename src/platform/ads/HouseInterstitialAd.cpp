/*
 * Forwards the interstitial calls to a HouseAdUnit that raises its notifications back into this
 * object.
 */
#include "platform/ads/HouseInterstitialAd.h"

HouseInterstitialAd::HouseInterstitialAd(std::shared_ptr<HouseAdWorker> worker, const std::string& adUnitId)
    : _unit(std::make_shared<HouseAdUnit>(std::move(worker), "interstitial", adUnitId, static_cast<HouseAdUnit::Sink&>(*this))) {}

// Ends the raises while the sink, this object, is still whole.
HouseInterstitialAd::~HouseInterstitialAd() { _unit->Detach(); }

void HouseInterstitialAd::LoadAd(const AdRequest&) { _unit->Load(); }
bool HouseInterstitialAd::IsLoaded() const { return _unit->IsLoaded(); }
void HouseInterstitialAd::Show() { _unit->Show(); }
void HouseInterstitialAd::Destroy() { _unit->Detach(); }
std::string HouseInterstitialAd::MediationAdapterClassName() const { return _unit->adapter(); }
// False after Destroy, since a detached unit cannot be reset.
bool HouseInterstitialAd::Recycle() { return _unit->Reset(); }
