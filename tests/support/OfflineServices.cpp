#include "support/OfflineServices.h"

#include <gtest/gtest.h>

#include "online/BuildSettings.h"
#include "platform/HttpClient.h"
#include "platform/HttpRemoteConfig.h"
#include "platform/RemoteConfigSdk.h"
#include "platform/ads/AdSdk.h"
#include "platform/ads/CrossPromoSdk.h"
#include "platform/ads/HouseAdSdk.h"
#include "platform/ads/HouseCrossPromoSdk.h"

namespace {

struct Offline {
    OfflineHttpClient http;
    HouseAdSdk ads{HouseAdSdk::Settings{"127.0.0.1:8787", &http}};
    HouseCrossPromoSdk promo{HouseCrossPromoSdk::Settings{"127.0.0.1:8787", &http}};
    HttpRemoteConfig remote{HttpRemoteConfig::Settings{"127.0.0.1:8787", &http, ""}};
};

Offline& Services() {
    static Offline offline;
    return offline;
}

class OfflineServicesEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        InstallOfflineServices();
        // A server someone runs on the default port (a game being played, a manual test)
        // must not answer the tests' statistics and leaderboard calls: the defaults point
        // at a closed port, and tests that want a server name their own.
        BuildSettings settings = BuildSettings::Current();
        for (std::string* host : {&settings.statisticsHost, &settings.leaderboardHost, &settings.adsHost,
                                  &settings.remoteConfigHost, &settings.identityHost}) {
            *host = CLOSED_HOST;
        }
        BuildSettings::SetCurrent(settings);
    }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new OfflineServicesEnvironment);

}  // namespace

void InstallOfflineServices() {
    Offline& offline = Services();
    AdSdk::SetDefault(&offline.ads);
    CrossPromoSdk::SetDefault(&offline.promo);
    RemoteConfigSdk::SetDefault(&offline.remote);
}
