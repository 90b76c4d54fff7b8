#include "platform/ads/AdSdk.h"

#include "platform/HttpClient.h"
#include "platform/ads/HouseAdSdk.h"

namespace {
IAdSdk* g_sdk = nullptr;
}

IAdSdk& AdSdk::Default() {
    if (g_sdk) return *g_sdk;
    // The HTTP client first, so that its static outlives the SDK's (statics go in
    // reverse order of construction) and the SDK's worker never sends to a dead client.
    IHttpClient& http = HttpClient::Default();
    static HouseAdSdk sdk(HouseAdSdk::Settings{"127.0.0.1:8787", &http});
    return sdk;
}

void AdSdk::SetDefault(IAdSdk* sdk) { g_sdk = sdk; }
