// TEMPORARY base for parallel work: replaced by the house cross-promotion SDK's Default().
#include "platform/ads/CrossPromoSdk.h"

#include <cstdlib>

#include "platform/Log.h"

namespace {
ICrossPromoSdk* g_sdk = nullptr;
}

NativeAdSize NativeAdSizeOf(NativeAdType) { return {960.0f, 1440.0f}; }

ICrossPromoSdk& CrossPromoSdk::Default() {
    if (!g_sdk) {
        Log::Info("CrossPromoSdk: no SDK set");
        std::abort();
    }
    return *g_sdk;
}
void CrossPromoSdk::SetDefault(ICrossPromoSdk* sdk) { g_sdk = sdk; }
