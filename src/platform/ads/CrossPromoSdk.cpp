/*
 * Hands out the process-wide cross-promotion SDK and the layout size of its native format.
 */
#include "platform/ads/CrossPromoSdk.h"

#include "platform/HttpClient.h"
#include "platform/ads/HouseCrossPromoSdk.h"

namespace {
ICrossPromoSdk* g_sdk = nullptr;
}

NativeAdSize NativeAdSizeOf(NativeAdType type) {
    switch (type) {
        case NativeAdType::LargePromo2x3:
            return {960.0f, 1440.0f};
    }
    return {960.0f, 1440.0f};
}

ICrossPromoSdk& CrossPromoSdk::Default() {
    // Checked on every call, so SetDefault(nullptr) brings back the built-in SDK, which is
    // constructed once, on the first call that needs it.
    if (g_sdk) return *g_sdk;
    // The HTTP client's static first, so it outlives the SDK's worker.
    IHttpClient& http = HttpClient::Default();
    static HouseCrossPromoSdk sdk(HouseCrossPromoSdk::Settings{"127.0.0.1:8787", &http});
    return sdk;
}

void CrossPromoSdk::SetDefault(ICrossPromoSdk* sdk) { g_sdk = sdk; }
