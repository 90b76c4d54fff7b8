/*
 * Drives a FirebaseManager component through start, fetch completion and destruction, and checks
 * the two integers it hands out. A test fills the fake SDK's maps, starts the manager with one
 * frame, then fires the stored completion itself; the manager activates and reads the values
 * inside that call, so results can be checked right after it. The order matters: the SDK pointer
 * goes in before the frame that starts the manager, and the fetched values before the completion
 * runs. The last test replaces the fake with the HTTP back end and a loopback server.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "online/FirebaseManager.h"
#include "platform/CurlHttpClient.h"
#include "platform/GameObject.h"
#include "platform/HttpRemoteConfig.h"
#include "platform/RemoteConfigSdk.h"
#include "support/LoopbackServer.h"
#include "support/QuietLog.h"
#include "support/SceneFixture.h"

namespace {

// A remote-config SDK the test drives: it keeps the completion until the test calls
// Complete (from whichever thread the test picks) and answers from the maps below.
class FakeRemoteConfig : public IRemoteConfigSdk {
public:
    void SetDefaults(const std::vector<std::pair<std::string, double>>& defaults) override {
        std::lock_guard lock(mutex);
        calls.push_back("SetDefaults");
        for (const auto& [key, value] : defaults) this->defaults[key] = value;
    }
    void FetchAsync(double cacheExpirationSeconds, FetchCompletion done) override {
        {
            // The lock ends with this block, before the completion can run below: Complete takes
            // the same non-recursive mutex and would deadlock.
            std::lock_guard lock(mutex);
            calls.push_back("FetchAsync");
            expiration = cacheExpirationSeconds;
            completion = std::move(done);
        }
        if (completeInsideFetch) Complete(FetchStatus::Failure);
    }
    // Takes the fetched set whole and empties it, so a second call returns false. With nothing
    // fetched, the activated values stay as they were.
    bool ActivateFetched() override {
        std::lock_guard lock(mutex);
        calls.push_back("ActivateFetched");
        if (fetched.empty()) return false;
        activated = fetched;
        fetched.clear();
        return true;
    }
    // Looks in the activated values first, then the defaults, then gives an empty ConfigValue. A
    // default goes through std::to_string, so -1 is served as "-1.000000" and the manager has to
    // read it back from text.
    ConfigValue GetValue(const std::string& key) const override {
        std::lock_guard lock(mutex);
        if (auto it = activated.find(key); it != activated.end()) return ConfigValue(it->second, ConfigValue::Source::Remote);
        if (auto it = defaults.find(key); it != defaults.end()) {
            return ConfigValue(std::to_string(it->second), ConfigValue::Source::Default);
        }
        return ConfigValue();
    }

    void Complete(FetchStatus status) {
        FetchCompletion done;
        {
            // The completion is taken out under the lock but called after it, because it calls
            // back into ActivateFetched and GetValue, which lock too. Clearing the member makes a
            // second Complete do nothing.
            std::lock_guard lock(mutex);
            done = std::move(completion);
            completion = nullptr;
        }
        if (done) done(status, "from the test");
    }
    void CompleteOnAnotherThread(FetchStatus status) {
        // Joining before returning means the manager has finished its reads, and the test thread
        // sees the results without further waiting.
        std::thread([this, status] { Complete(status); }).join();
    }

    mutable std::mutex mutex;
    // Records the mutating calls in order. GetValue is left out, so the last entry after a
    // completion is the activation.
    std::vector<std::string> calls;
    std::map<std::string, double> defaults;
    std::map<std::string, std::string> fetched;    // what the next activation takes
    std::map<std::string, std::string> activated;  // what an earlier start left in force
    FetchCompletion completion;
    // Starts at -1 so that a fetch with expiration 0 differs from no fetch at all.
    double expiration = -1.0;
    bool completeInsideFetch = false;
};

class FirebaseManagerTest : public SceneFixture {
protected:
    // A scene manager on the fake; started after one frame.
    FirebaseManager& StartManager(bool debug = false) {
        GameObject& go = scene.CreateGameObject("GameManager");
        auto& manager = go.AddComponent<FirebaseManager>();
        // Both fields are set before the scene loads, so they are in place when Step starts the
        // manager.
        manager.sdk = &fake;
        manager.IsDebugMode = debug;
        scene.Load();
        Step();
        return manager;
    }

    FakeRemoteConfig fake;
};

TEST_F(FirebaseManagerTest, StartBecomesThisRegistersTheDefaultsAndFetchesUncached) {
    EXPECT_EQ(&FirebaseManager::Instance(), FirebaseManager::THIS);
    // Kept to show that the same object answers again once the scene's manager is destroyed.
    FirebaseManager* standBy = &FirebaseManager::Instance();
    FirebaseManager& manager = StartManager();
    EXPECT_EQ(&FirebaseManager::Instance(), &manager);
    EXPECT_EQ(fake.expiration, 0.0);
    // Compares the whole map, so a missing, changed or additional default fails the test.
    EXPECT_EQ(fake.defaults, (std::map<std::string, double>{{"second_chance_times", -1},
                                                             {"second_chance_times_debug", -1},
                                                             {"Interstitial_Interval_Times", 0},
                                                             {"Interstitial_Interval_Times_debug", 0}}));
    // Before the completion: the stand-by values.
    EXPECT_EQ(FirebaseManager::Instance().GetSecondChanceTimes(), -1);
    EXPECT_EQ(FirebaseManager::Instance().GetInterstitialIntervalTimes(), 0);

    scene.Destroy(manager.gameObject());
    Step();
    EXPECT_EQ(&FirebaseManager::Instance(), standBy);
}

TEST_F(FirebaseManagerTest, RemoteNumbersAreTruncatedAndKeptInRange) {
    struct Case {
        const char* interval;
        const char* secondChances;
        int expectedInterval;
        int expectedSecondChances;
    };
    // The interval is held to 0 or more, the second chances to -1 or more. "2.9" gives 2, while
    // "-5" is raised to -1; "1e12" does not fit an int and ends at INT_MAX.
    const std::vector<Case> cases = {
        {"2.9", "-5", 2, -1},
        {"-3", "0", 0, 0},
        {"0", "3", 0, 3},
        {"-0.9", "-0.9", 0, 0},  // truncation toward zero, not down
        {"1e12", "-1e12", INT_MAX, -1},
        {"many", "none", 0, 0},  // a text reads as 0
    };
    scene.Load();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.interval) + " / " + c.secondChances);
        FakeRemoteConfig sdk;
        sdk.fetched = {{"Interstitial_Interval_Times", c.interval}, {"second_chance_times", c.secondChances}};
        GameObject& go = scene.CreateGameObject("GameManager");
        auto& manager = go.AddComponent<FirebaseManager>();
        manager.sdk = &sdk;
        Step();
        sdk.CompleteOnAnotherThread(FetchStatus::Success);
        EXPECT_EQ(manager.GetInterstitialIntervalTimes(), c.expectedInterval);
        EXPECT_EQ(manager.GetSecondChanceTimes(), c.expectedSecondChances);
        // The manager is destroyed and a frame stepped before this round's local SDK goes out of
        // scope, since the manager holds a pointer to it.
        scene.Destroy(go);
        Step();
    }
}

TEST_F(FirebaseManagerTest, DebugModeReadsOnlyTheDebugKeys) {
    // The plain and debug keys carry different numbers, so a read of the wrong key shows as a 5.
    fake.fetched = {{"Interstitial_Interval_Times", "5"},
                    {"second_chance_times", "5"},
                    {"Interstitial_Interval_Times_debug", "2"},
                    {"second_chance_times_debug", "1"}};
    FirebaseManager& manager = StartManager(/*debug=*/true);
    fake.CompleteOnAnotherThread(FetchStatus::Success);
    EXPECT_EQ(manager.GetInterstitialIntervalTimes(), 2);
    EXPECT_EQ(manager.GetSecondChanceTimes(), 1);
}

TEST_F(FirebaseManagerTest, DebugModeWithOnlyPlainKeysFetchedKeepsTheDefaults) {
    fake.fetched = {{"Interstitial_Interval_Times", "5"}, {"second_chance_times", "5"}};
    FirebaseManager& manager = StartManager(/*debug=*/true);
    fake.CompleteOnAnotherThread(FetchStatus::Success);
    EXPECT_EQ(manager.GetInterstitialIntervalTimes(), 0);
    EXPECT_EQ(manager.GetSecondChanceTimes(), -1);
}

TEST_F(FirebaseManagerTest, AFailedFetchStillActivatesAndReadsWhatIsInForce) {
    QuietLog quiet;
    fake.activated = {{"Interstitial_Interval_Times", "4"}};  // from an earlier start
    FirebaseManager& manager = StartManager();
    fake.CompleteOnAnotherThread(FetchStatus::Failure);
    // Nothing was fetched, so activation returns false here, yet the manager goes on to read: 4
    // from the earlier values, and -1 from the default for the key they lack.
    EXPECT_EQ(fake.calls.back(), "ActivateFetched");
    EXPECT_EQ(manager.GetInterstitialIntervalTimes(), 4);
    EXPECT_EQ(manager.GetSecondChanceTimes(), -1);
    ASSERT_FALSE(quiet.lines.empty());
    EXPECT_NE(quiet.lines.back().find("failed"), std::string::npos) << quiet.lines.back();
}

TEST_F(FirebaseManagerTest, ACompletionAtOnceAlreadySeesTheDefaults) {
    // An SDK may finish before FetchAsync returns (on its thread or inside the call);
    // read without the defaults the second-chance count would be 0: no second chance.
    QuietLog quiet;
    fake.completeInsideFetch = true;
    FirebaseManager& manager = StartManager();
    // This is the telling check: the interval would be 0 with or without its default.
    EXPECT_EQ(manager.GetSecondChanceTimes(), -1);
    EXPECT_EQ(manager.GetInterstitialIntervalTimes(), 0);
}

TEST_F(FirebaseManagerTest, ACompletionAfterTheManagerIsGoneTouchesNothing) {
    fake.fetched = {{"second_chance_times", "2"}};
    FirebaseManager& manager = StartManager();
    scene.Destroy(manager.gameObject());
    Step();
    // Counted after the manager is gone but before its completion fires; the fake still holds that
    // completion, and an activation inside it would raise the count.
    const std::size_t callsBefore = fake.calls.size();
    fake.CompleteOnAnotherThread(FetchStatus::Success);  // ASan reports a write into the dead manager
    EXPECT_EQ(fake.calls.size(), callsBefore) << "nothing was activated for a dead manager";
    EXPECT_EQ(FirebaseManager::Instance().GetSecondChanceTimes(), -1);
}

TEST_F(FirebaseManagerTest, TheServedValuesReachTheSceneManagerThroughTheHttpBackEnd) {
    LoopbackServer server;
    server.http().Get("/config", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"Interstitial_Interval_Times":2.9,"second_chance_times":-5})", "application/json");
    });
    ASSERT_TRUE(server.Start());
    CurlHttpClient http;
    HttpRemoteConfig::Settings settings;
    settings.host = "127.0.0.1:" + std::to_string(server.port());
    // The settings hold a plain pointer, so the client is declared before the remote config and
    // destroyed after it.
    settings.http = &http;
    HttpRemoteConfig remote(settings);

    GameObject& go = scene.CreateGameObject("GameManager");
    auto& manager = go.AddComponent<FirebaseManager>();
    manager.sdk = &remote;
    scene.Load();
    EXPECT_TRUE(StepUntil([&] { return manager.GetInterstitialIntervalTimes() == 2; }));
    EXPECT_EQ(FirebaseManager::Instance().GetSecondChanceTimes(), -1);
    // The served -5 is held to -1, which is also the default, so the source is what proves the
    // value came from the server.
    EXPECT_EQ(remote.GetValue("second_chance_times").source(), ConfigValue::Source::Remote);
    scene.Unload();  // before the back end and its client go
}

}  // namespace
