// TEMPORARY base for parallel work: replaced by the house-ad SDK's own Default().
#include "platform/ads/AdSdk.h"

#include <cstdlib>

#include "platform/Log.h"

namespace {
IAdSdk* g_sdk = nullptr;
}

IAdSdk& AdSdk::Default() {
    if (!g_sdk) {
        Log::Info("AdSdk: no ad SDK set");
        std::abort();
    }
    return *g_sdk;
}
void AdSdk::SetDefault(IAdSdk* sdk) { g_sdk = sdk; }
