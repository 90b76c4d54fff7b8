// TEMPORARY base for parallel work: replaced by the HTTP remote-config back end's Default().
#include "platform/RemoteConfigSdk.h"

#include <cstdlib>

#include "platform/Log.h"

namespace {
IRemoteConfigSdk* g_sdk = nullptr;
}

double ConfigValue::DoubleValue() const { return std::strtod(_text.c_str(), nullptr); }

IRemoteConfigSdk& RemoteConfigSdk::Default() {
    if (!g_sdk) {
        Log::Info("RemoteConfigSdk: no SDK set");
        std::abort();
    }
    return *g_sdk;
}
void RemoteConfigSdk::SetDefault(IRemoteConfigSdk* sdk) { g_sdk = sdk; }
