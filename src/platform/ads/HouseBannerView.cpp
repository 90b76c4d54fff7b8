/*
 * Forwards the banner calls to a HouseAdUnit that raises its notifications back into this object.
 */
#include "platform/ads/HouseBannerView.h"

HouseBannerView::HouseBannerView(std::shared_ptr<HouseAdWorker> worker, const std::string& adUnitId)
    : _unit(std::make_shared<HouseAdUnit>(std::move(worker), "banner", adUnitId, static_cast<HouseAdUnit::Sink&>(*this))) {}

// The unit holds this object as its sink, so raises must have ended before the members go.
HouseBannerView::~HouseBannerView() { _unit->Detach(); }

void HouseBannerView::LoadAd(const AdRequest&) { _unit->Load(); }
void HouseBannerView::Show() { _unit->Show(); }
void HouseBannerView::Hide() { _unit->Hide(); }
void HouseBannerView::Destroy() { _unit->Detach(); }
std::string HouseBannerView::MediationAdapterClassName() const { return _unit->adapter(); }
