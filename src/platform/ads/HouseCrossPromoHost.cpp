/*
 * Forwards frame updates and its own destruction while sdk is set.
 */
#include "platform/ads/HouseCrossPromoHost.h"

#include "platform/ads/HouseCrossPromoSdk.h"

void HouseCrossPromoHost::Update() {
    if (sdk) sdk->Poll();
}

void HouseCrossPromoHost::OnDestroy() {
    if (sdk) sdk->HostGone(*this);
}
