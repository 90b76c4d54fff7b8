// The ad adapter over a test-driven SDK: one load of each kind at a time, the rewarded
// video's outcome settled 13 frames after its close, the statistics events with the
// serving adapter, the reloads after a close, the banner that is never asked again, and
// the hand-over of notifications raised on an SDK thread to the main thread.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ads/AdmobManager.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "support/FakeAdSdk.h"

namespace {

constexpr float STEP = 1.0f / 60.0f;

// The "ad_env" statistics events sent, as "action ex1"; the rest of the log is dropped.
class SentAdEvents {
public:
    // Turns each logged statistics request back into a short text the tests can compare. A line
    // whose query is "?type=ad_env&action=reward_show&ex1=VideoAdapter" is kept as "reward_show
    // VideoAdapter"; without an ex1 only the action is kept.
    SentAdEvents() {
        Log::SetSink([this](const std::string& line) {
            static const std::string prefix = "StatisticsManager Send: ";
            if (line.rfind(prefix, 0) != 0) return;
            std::map<std::string, std::string> q;
            const std::size_t start = line.find('?');
            // At each turn `at` stands on the '?' or '&' before a pair, and the pair runs up to
            // the next '&' or the end of the line. A line without a query gives npos at once and
            // leaves the map empty, so the type check below drops it.
            for (std::size_t at = start; at != std::string::npos;) {
                const std::size_t next = line.find('&', at + 1);
                const std::string pair = line.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
                const std::size_t eq = pair.find('=');
                if (eq != std::string::npos) q[pair.substr(0, eq)] = pair.substr(eq + 1);
                at = next;
            }
            if (q["type"] != "ad_env") return;
            // Take reads the same vector on the test's thread, while half of the runs raise SDK
            // notifications on another one.
            std::lock_guard<std::mutex> lock(_mutex);
            _events.push_back(q["action"] + (q.count("ex1") ? " " + q["ex1"] : ""));
        });
    }
    // The sink captures this object, so it has to be removed before the object goes.
    ~SentAdEvents() { Log::SetSink(nullptr); }
    // Empties the log as it reads it, so each expectation covers just the events sent since the
    // previous Take.
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> lock(_mutex);
        std::vector<std::string> out;
        out.swap(_events);
        return out;
    }

private:
    std::mutex _mutex;
    std::vector<std::string> _events;
};

using Events = std::vector<std::string>;

// Runs a test's action inside a frame's Update, after that frame's dispatcher drain.
class InFrame : public Component {
public:
    std::function<void()> action;
    // The action is moved out and cleared before it runs, so it runs once, in the first Update
    // after it was set. The explicit null matters because a moved-from std::function may still
    // hold something.
    void Update() override {
        if (!action) return;
        auto run = std::move(action);
        action = nullptr;
        run();
    }
};

// Each test runs twice. With the parameter true the fake SDK raises its notifications on a thread
// of its own, with false on the caller's, and the expectations must hold for both unless they ask
// GetParam.
class AdmobManagerTest : public ::testing::TestWithParam<bool> {
protected:
    // The SDK, the unit ids and the listeners are in place before the scene loads and Init runs,
    // because Init already starts loads with those ids. No AdsManager is in this scene, so the
    // fixture calls Init itself.
    void SetUp() override {
        fake.offThread = GetParam();
        fake.video.adapter = "VideoAdapter";
        GameObject& go = scene.CreateGameObject("AdsManager");
        admob = &go.AddComponent<AdmobManager>();
        admob->sdk = &fake;
        admob->admobAppIDAndroid = "app-1";
        admob->AdmobInterestitalID = "inter-1";
        admob->AdmobRewardVideoID = "video-1";
        admob->AdmobBannerID = "banner-1";
        admob->RewardedVideoFinishedEvent.Subscribe([this](bool ok) { outcomes.push_back(ok); });
        admob->RewardedVideoLoadedEvent.Subscribe([this] {
            ++videoLoadedEvents;
            if (std::this_thread::get_id() != mainThread) ++offMainThread;
        });
        // Listens just for the thread check: whatever activity the adapter reports has to arrive
        // on the main thread.
        admob->onAdActivity.Subscribe([this](AdmobManager::AdFormat, AdmobManager::AdActivity) {
            if (std::this_thread::get_id() != mainThread) ++offMainThread;
        });
        scene.Load();
        admob->Init();
    }
    // The scene is unloaded first, so a notification let through during the unload is counted too.
    void TearDown() override {
        scene.Unload();
        EXPECT_EQ(offMainThread, 0) << "the game saw a notification on the SDK's thread";
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) scene.Step(STEP);
    }
    // A loaded video, its notification handed over, and the event log cleared.
    void LoadVideo() {
        // Completes the load already under way, the one Init started or the one that followed the
        // last close. Events and outcomes gathered so far are dropped, so a case in a loop starts
        // from nothing.
        fake.video.CompleteLoad(true);
        Step();
        sent.Take();
        outcomes.clear();
    }
    // Adds up the handlers on the six events of the one video object the SDK shares: 6 while the
    // adapter listens to each once, 0 when it has let go of them all.
    int VideoHandlers() const {
        return fake.video.OnAdLoaded.subscriberCount() + fake.video.OnAdFailedToLoad.subscriberCount() +
               fake.video.OnAdOpening.subscriberCount() + fake.video.OnAdRewarded.subscriberCount() +
               fake.video.OnAdClosed.subscriberCount() + fake.video.OnAdLeavingApplication.subscriberCount();
    }

    // Declared before the SDK and the scene, so it is destroyed after them and the sink still
    // catches what they log while going down.
    SentAdEvents sent;
    const std::thread::id mainThread = std::this_thread::get_id();
    FakeAdSdk fake;  // outlives the scene
    Scene scene;
    AdmobManager* admob = nullptr;
    std::vector<bool> outcomes;
    int videoLoadedEvents = 0;
    int offMainThread = 0;
};

TEST_P(AdmobManagerTest, InitStartsTheSdkAndOneLoadOfEachFullScreenAd) {
    EXPECT_EQ(fake.initializations, 1);
    EXPECT_EQ(fake.appId, "app-1");
    ASSERT_EQ(fake.interstitials.size(), 1u) << "the request right after the first load starts no second";
    EXPECT_EQ(fake.lastInterstitial()->unitId, "inter-1");
    EXPECT_EQ(fake.lastInterstitial()->loads, 1);
    EXPECT_EQ(fake.video.loads, 1);
    EXPECT_EQ(fake.video.lastUnitId, "video-1");
    EXPECT_TRUE(admob->isInterstitialLoading);
    EXPECT_TRUE(admob->isRewardVideoLoading);
    EXPECT_TRUE(fake.banners.empty()) << "no banner in play";
}

TEST_P(AdmobManagerTest, ARewardedVideosOutcomeSettles13FramesAfterItsClose) {
    // The last two cases sit on either side of the limit: a reward raised after 12 frames is seen
    // by the 13th, which settles the outcome, and one raised after 13 comes too late.
    struct Case {
        const char* name;
        int rewardAt;  // frames after the close (-1: before it, -2: never)
        bool outcome;
    };
    const Case cases[] = {
        {"rewarded, then closed", -1, true},
        {"closed without reward", -2, false},
        {"closed, rewarded 12 frames later", 12, true},
        {"closed, rewarded too late", 13, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadVideo();
        EXPECT_FALSE(admob->isRewardVideoLoading);
        const int loadsBefore = fake.video.loads;
        admob->ShowRewardedAd();
        // Shows keep pace with loads from case to case: the first case shows the load of Init (1
        // and 1), the second the reload made after the first one's close (2 and 2).
        EXPECT_EQ(fake.video.shows, loadsBefore);
        Step();
        EXPECT_EQ(sent.Take(), (Events{"reward_show VideoAdapter"}));
        if (c.rewardAt == -1) fake.video.Reward();
        fake.video.Close();
        for (int frame = 1; frame <= 13; ++frame) {
            // Raises the reward once rewardAt frames have passed: for 12 that is just before the
            // 13th step. The values -1 and -2 would need frame 0 or -1 and 13 would need frame 14,
            // so none of those matches within the loop.
            if (frame == c.rewardAt + 1) fake.video.Reward();
            Step();
            if (frame == 1) EXPECT_EQ(fake.video.loads, loadsBefore + 1) << "a new load is asked for after the close";
            if (frame < 13) ASSERT_TRUE(outcomes.empty()) << "frame " << frame;
        }
        EXPECT_EQ(outcomes, (std::vector<bool>{c.outcome}));
        // The skip event goes out only for an unrewarded close; a rewarded one adds no event of
        // this type.
        EXPECT_EQ(sent.Take(), c.outcome ? Events{} : Events{"reward_skip VideoAdapter"});
        // The late reward arrives when false has already been reported, and the 30 frames after it
        // show that it neither changes that outcome nor brings a second one.
        if (c.rewardAt >= 13) fake.video.Reward();
        Step(30);
        EXPECT_EQ(outcomes.size(), 1u) << "once";
        EXPECT_FALSE(admob->isClose);
    }
}

TEST_P(AdmobManagerTest, OneLoadAtATimeAndAFailedLoadWaitsForTheNextRequest) {
    admob->RequestRewardVideo();
    admob->RequestRewardVideo();
    EXPECT_EQ(fake.video.loads, 1) << "still loading since Init";

    fake.video.CompleteLoad(false, "No fill");
    EXPECT_FALSE(admob->isRewardVideoLoading) << "the flag is cleared on the SDK's thread already";
    Step(60);
    EXPECT_EQ(fake.video.loads, 1) << "no retry on its own";
    // The failure cleared the loading flag, so the first of these two requests starts load 2,
    // which sets the flag again and turns the second away.
    admob->RequestRewardVideo();
    admob->RequestRewardVideo();
    EXPECT_EQ(fake.video.loads, 2);
    fake.video.CompleteLoad(true);
    Step();
    EXPECT_EQ(videoLoadedEvents, 1);
    admob->RequestRewardVideo();
    EXPECT_EQ(fake.video.loads, 2) << "one is loaded";

    // The interstitial: loading, loaded, then failed.
    FakeAdSdk::Interstitial* first = fake.lastInterstitial();
    admob->RequestInterstitial();
    first->CompleteLoad(true);
    Step();
    admob->RequestInterstitial();
    EXPECT_EQ(fake.interstitials.size(), 1u);
    EXPECT_EQ(first->loads, 1);
    EXPECT_TRUE(admob->IsInterstitialLoaded());

    first->loaded = false;  // say it expired
    first->CompleteLoad(false, "expired");
    Step();
    admob->RequestInterstitial();
    // The fake keeps the interstitials it has handed out, even destroyed ones. The size therefore
    // counts all those made so far, and `first` can still be read after its release.
    ASSERT_EQ(fake.interstitials.size(), 2u);
    EXPECT_TRUE(first->destroyed) << "the old one is released";
    EXPECT_EQ(fake.lastInterstitial()->loads, 1);
    EXPECT_TRUE(admob->isInterstitialLoading);
}

TEST_P(AdmobManagerTest, ShowingWithNothingLoadedOnlyStartsALoad) {
    // Fails the load of Init, so no video is loaded or loading and the show below turns into the
    // request for load 2.
    fake.video.CompleteLoad(false);
    Step();
    admob->ShowRewardedAd();
    EXPECT_EQ(fake.video.shows, 0);
    EXPECT_EQ(fake.video.loads, 2);
    // Well past the 13 frames after which a closed video would have been settled.
    Step(30);
    EXPECT_TRUE(outcomes.empty()) << "no outcome for a video never shown";

    // The interstitial is still loading since Init, so this attempt must neither show it nor move
    // the pacing count.
    admob->ShowInterstitial();
    EXPECT_EQ(fake.lastInterstitial()->shows, 0);
    EXPECT_EQ(admob->totalTimes, 0) << "not counted for pacing";
}

TEST_P(AdmobManagerTest, AnInterstitialReportsItsShowAndClickAndIsReplacedAfterItCloses) {
    FakeAdSdk::Interstitial* first = fake.lastInterstitial();
    first->adapter = "InterAdapter";
    first->CompleteLoad(true);
    Step();
    EXPECT_FALSE(admob->isInterstitialLoading);
    admob->ShowInterstitial();
    EXPECT_EQ(first->shows, 1);
    first->Click();
    Step();
    EXPECT_EQ(sent.Take(), (Events{"interstitial_show InterAdapter", "interstitial_click InterAdapter"}));

    first->Close();
    // Replacing the interstitial destroys it, and here its own closed event has only just been
    // raised; the adapter leaves that work to the next frame.
    EXPECT_EQ(fake.interstitials.size(), 1u) << "not inside the closed notification";
    Step();
    ASSERT_EQ(fake.interstitials.size(), 2u);
    EXPECT_TRUE(first->destroyed);
    EXPECT_EQ(fake.lastInterstitial()->loads, 1);
    EXPECT_EQ(fake.lastInterstitial()->unitId, "inter-1");
}

// Where the SDK recycles its interstitials, the adapter loads the same one again after a
// failed load or a close, its handlers kept, instead of making a new one.
TEST_P(AdmobManagerTest, ARecyclableInterstitialIsLoadedAgainInsteadOfReplaced) {
    struct Case {
        const char* name;
        bool shownAndClosed;  // else its load failed
    };
    // Both cases work on the same object, since recycling keeps it: the second picks up the
    // interstitial that the first one left.
    for (const Case c : {Case{"after a failed load", false}, Case{"after a close", true}}) {
        SCOPED_TRACE(c.name);
        FakeAdSdk::Interstitial* ad = fake.lastInterstitial();
        ad->recyclable = true;
        const int loadsBefore = ad->loads;
        int loadStarts = 0;
        // The listener holds a reference to a counter local to this pass of the loop, so it is
        // unsubscribed below before the counter goes out of scope.
        const EventHandle h = admob->onAdActivity.Subscribe([&](AdmobManager::AdFormat f, AdmobManager::AdActivity a) {
            if (f == AdmobManager::AdFormat::Interstitial && a == AdmobManager::AdActivity::LoadStarted) ++loadStarts;
        });
        if (c.shownAndClosed) {
            ad->CompleteLoad(true);
            Step();
            // With the count at zero the pacing does not hold this show back.
            admob->totalTimes = 0;
            admob->ShowInterstitial();
            ASSERT_EQ(ad->shows, 1);
            ad->Close();
            Step();
        } else {
            ad->CompleteLoad(false, "No fill");
            Step();
            // Only the failed load needs a request. After a close the adapter starts the next load
            // by itself, within the Step above.
            admob->RequestInterstitial();
        }
        admob->onAdActivity.Unsubscribe(h);
        ASSERT_EQ(fake.interstitials.size(), 1u) << "no new object";
        EXPECT_EQ(ad->recycles, 1);
        EXPECT_FALSE(ad->destroyed);
        EXPECT_EQ(ad->loads, loadsBefore + 1);
        EXPECT_EQ(loadStarts, 1);
        EXPECT_TRUE(admob->isInterstitialLoading);
        // One handler on each of the five events makes 5. Subscribing again on a recycled object
        // would give 10, and each notification would then be handled twice.
        EXPECT_EQ(ad->OnAdLoaded.subscriberCount() + ad->OnAdFailedToLoad.subscriberCount() +
                      ad->OnAdOpening.subscriberCount() + ad->OnAdClosed.subscriberCount() +
                      ad->OnAdLeavingApplication.subscriberCount(),
                  5)
            << "its handlers kept, none twice";
        ad->CompleteLoad(true);
        Step();
        EXPECT_FALSE(admob->isInterstitialLoading) << "the kept handlers hear the new load";
        EXPECT_TRUE(admob->IsInterstitialLoaded());
        // Ready for the next case: the loaded one shown and closed, or failed, as it says.
        ad->loaded = false;
        // The next case again expects exactly one recycle, and the object carries its counters
        // over.
        ad->recycles = 0;
    }
}

TEST_P(AdmobManagerTest, ABannerShowsWhenLoadedAndAFailedOneIsNotRequestedAgain) {
    admob->RequestBanner();
    FakeAdSdk::Banner* banner = fake.lastBanner();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->loads, 1);
    banner->adapter = "BannerAdapter";
    banner->CompleteLoad(true);
    Step(2);
    EXPECT_EQ(banner->shows, 1);
    banner->Click();
    Step();
    EXPECT_EQ(sent.Take(), (Events{"banner_show BannerAdapter", "banner_click BannerAdapter"}));
    // Once the load has ended the adapter no longer listens for its result, though the click above
    // was still heard.
    EXPECT_EQ(banner->OnAdLoaded.subscriberCount() + banner->OnAdFailedToLoad.subscriberCount(), 0);

    admob->RequestBanner();
    EXPECT_TRUE(banner->destroyed) << "a new request replaces the banner";
    FakeAdSdk::Banner* failing = fake.lastBanner();
    failing->CompleteLoad(false, "No fill");
    // About 360 frames, so even a delayed retry would have shown up as a third banner or a second
    // load.
    Step(static_cast<int>(6.0f / STEP));  // past the handler's wait
    EXPECT_EQ(fake.banners.size(), 2u);
    EXPECT_EQ(failing->loads, 1);
    EXPECT_EQ(failing->shows, 0);
    EXPECT_EQ(failing->OnAdLoaded.subscriberCount() + failing->OnAdFailedToLoad.subscriberCount() +
                  failing->OnAdOpening.subscriberCount(),
              0);
}

TEST_P(AdmobManagerTest, NotificationsFromAnSdkThreadReachTheGameInTheNextFrame) {
    fake.video.CompleteLoad(true);
    // From the SDK's thread the notification is only queued here and is delivered by the Step
    // below. In both modes the count ends at 1, so it is not delivered twice.
    EXPECT_EQ(videoLoadedEvents, GetParam() ? 0 : 1) << "on the main thread it runs at once";
    Step();
    EXPECT_EQ(videoLoadedEvents, 1);
    // Thread checks of every handler's main-thread part are in TearDown.
}

TEST_P(AdmobManagerTest, NoHandlerOutlivesTheAdapterAlsoAfterAQuit) {
    FakeAdSdk::Interstitial* inter = fake.lastInterstitial();
    EXPECT_EQ(VideoHandlers(), 6);
    // A quit releases the interstitial at once, while the adapter itself lives on until it is
    // destroyed below.
    scene.SendApplicationQuit();
    EXPECT_TRUE(admob->gameQuit);
    EXPECT_TRUE(inter->destroyed);
    EXPECT_EQ(admob->interstitial, nullptr);

    // A notification handed over in the adapter's last frame must not run after it.
    InFrame& inFrame = scene.CreateGameObject("InFrame").AddComponent<InFrame>();
    // InFrame updates after the frame's queue was drained. A notification from the SDK's thread
    // therefore waits for the next frame, and by then the adapter is gone.
    inFrame.action = [this] {
        fake.video.CompleteLoad(true);
        scene.Destroy(admob->gameObject());
    };
    // The first frame runs the action and destroys the adapter; the second is the one that would
    // deliver the queued notification.
    Step(2);
    EXPECT_EQ(VideoHandlers(), 0) << "the SDK's shared video keeps no handler of a dead adapter";
    fake.video.Close();
    Step(20);
    // On the main thread the handler ran at once, before the Destroy, hence 1. From the SDK's
    // thread the queued call has to be dropped with its adapter, hence 0.
    EXPECT_EQ(videoLoadedEvents, GetParam() ? 0 : 1);
    EXPECT_TRUE(outcomes.empty());
}

INSTANTIATE_TEST_SUITE_P(Threads, AdmobManagerTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Names the two runs after the thread the notifications come from, so
                             // a failure tells which mode broke.
                             return std::string(info.param ? "SdkThread" : "MainThread");
                         });

}  // namespace
