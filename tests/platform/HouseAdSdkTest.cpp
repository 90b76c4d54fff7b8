// The house-ad SDK against a scripted ad server on 127.0.0.1: what a fill answer turns
// into (loaded, or a failure with its message), that notifications come from the SDK's
// worker in order and never inside a call (on its thread, or pumped on the main thread
// where jobs have none), the overlay's rewarded video on unscaled
// time, clicks, closes and the events posted for them, and Destroy's silence.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/CurlHttpClient.h"
#include "platform/GameObject.h"
#include "platform/JobQueue.h"
#include "platform/Scene.h"
#include "platform/UrlOpener.h"
#include "platform/ads/HouseAdOverlay.h"
#include "platform/ads/HouseAdSdk.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiWorld.h"
#include "platform/HouseAdTestServer.h"
#include "support/AllocationCounter.h"
#include "support/QuietLog.h"
#include "support/SceneFixture.h"

namespace {

using namespace std::chrono_literals;

// What the ad objects said, with whether it was said on the test's (main) thread.
class Recorder {
public:
    // Takes the id of the thread that counts as main, so a recorder can tell where each
    // notification was raised.
    explicit Recorder(std::thread::id mainThread) : _main(mainThread) {}
    void Add(std::string what) {
        // Notifications can arrive from a worker while the test reads, so the lines are touched
        // under this lock.
        std::lock_guard lock(_mutex);
        if (std::this_thread::get_id() == _main) ++onMainThread;
        _lines.push_back(std::move(what));
    }
    // Returns a copy, so the caller can index and compare it while a worker goes on adding lines.
    std::vector<std::string> Lines() {
        std::lock_guard lock(_mutex);
        return _lines;
    }
    std::size_t Count() { return Lines().size(); }
    // Pumps the job queues meanwhile, as frames would, for workers without a thread.
    bool WaitFor(std::size_t n, std::chrono::milliseconds limit = 5s) {
        // True means at least n lines, not exactly n. Tests that care about extra ones wait a
        // little longer and then compare the whole list.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (Count() < n && std::chrono::steady_clock::now() < deadline) {
            JobQueue::PumpAll();
            std::this_thread::sleep_for(1ms);
        }
        // Counts once more, so a line that arrived just as the limit ran out still counts.
        return Count() >= n;
    }
    // Atomic because the tests read it without taking the mutex.
    std::atomic<int> onMainThread{0};

private:
    std::thread::id _main;
    std::mutex _mutex;
    std::vector<std::string> _lines;
};

// Subscribes one recorder to the events of an ad. The handlers hold the recorder by reference, so
// it has to live as long as the ad can still raise something, and a second call on the same ad
// adds handlers instead of replacing them.
template <typename Ad>
void Record(Ad& ad, Recorder& out) {
    ad.OnAdLoaded.Subscribe([&out] { out.Add("loaded"); });
    ad.OnAdFailedToLoad.Subscribe([&out](const std::string& m) { out.Add("failed: " + m); });
    ad.OnAdOpening.Subscribe([&out] { out.Add("opening"); });
    // The discarded branches are not instantiated, so an ad kind without these events still
    // compiles.
    if constexpr (!std::is_same_v<Ad, IBannerView>) {
        ad.OnAdClosed.Subscribe([&out] { out.Add("closed"); });
        ad.OnAdLeavingApplication.Subscribe([&out] { out.Add("leaving"); });
    }
    if constexpr (std::is_same_v<Ad, IRewardBasedVideoAd>) {
        ad.OnAdRewarded.Subscribe([&out](const AdReward&) { out.Add("rewarded"); });
    }
}

// Takes the place of the system's link opener and reports success. Tests read the list right after
// a click without waiting, so the link has to be opened inside the click itself, unlike the
// notifications, which come later.
class RecordingUrlOpener : public IUrlOpener {
public:
    bool Open(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

// Joins a scene, a scripted server, a real HTTP client and the SDK for each test. Tests drive the
// overlay by stepping frames and the notifications by waiting on a recorder; the two clocks are
// separate, since frames add simulated time while workers and the server run in real time.
class HouseAdSdkTest : public SceneFixture {
protected:
    // Read in SetUp, when the object is fully built, so the override of a derived fixture takes
    // effect.
    virtual JobQueue::Mode mode() const { return JobQueue::Mode::Threaded; }
    bool eventDriven() const { return mode() == JobQueue::Mode::EventDriven; }
    // Where notifications must come from: the worker thread, or the main thread.
    void ExpectRaisedWhereJobsRun(const Recorder& out, std::size_t count) const {
        // All or none: with pumped jobs each of the count notifications must be on the main
        // thread, with threads not a single one.
        EXPECT_EQ(static_cast<std::size_t>(out.onMainThread), eventDriven() ? count : 0u);
    }
    // Wall time passing with the queues pumped, without frames.
    void PumpFor(std::chrono::milliseconds duration) {
        // Mostly used to prove that something does not happen: it gives a stray notification time
        // to arrive. The scene is not stepped, so an overlay does not advance meanwhile.
        const auto deadline = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < deadline) {
            JobQueue::PumpAll();
            std::this_thread::sleep_for(1ms);
        }
    }
    void SetUp() override {
        scene.input.SetScreenSize(540, 960);
        scene.Load();
        UrlOpener::SetBackend(&urls);
        // The SDK gets the address of the fixture's HTTP client and the host of its server, so it
        // has to go before both.
        sdk = std::make_unique<HouseAdSdk>(HouseAdSdk::Settings{server.host(), &http, mode()});
        sdk->Initialize("pelmora-house-app");
    }
    void TearDown() override {
        // The SDK goes first, while the link opener, the HTTP client, the server and the recorder
        // it may still use are all alive.
        sdk.reset();
        UrlOpener::SetBackend(nullptr);
    }

    // Loads the shared rewarded video (or an interstitial) and waits for its outcome.
    std::shared_ptr<IInterstitialAd> LoadedInterstitial() {
        // Records into the shared log, so in the tests that use this the line "loaded" is already
        // there and the next notification is the second.
        auto ad = sdk->CreateInterstitial("pelmora-interstitial");
        Record(*ad, log);
        ad->LoadAd(sdk->CreateAdRequest());
        // EXPECT and not ASSERT, since gtest's fatal assertions return without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(log.WaitFor(1));
        EXPECT_TRUE(ad->IsLoaded()) << log.Lines()[0];
        return ad;
    }
    IRewardBasedVideoAd& LoadedRewarded(float duration, Recorder& out) {
        // The answer has to be in place before the load asks for it. The recorder should come in
        // empty, or the wait for one line would pass at once.
        server.SetFill(HouseAdTestServer::Fill("rewarded", duration).dump());
        IRewardBasedVideoAd& video = sdk->RewardBasedVideo();
        Record(video, out);
        video.LoadAd(sdk->CreateAdRequest(), "pelmora-rewarded");
        EXPECT_TRUE(out.WaitFor(1));
        EXPECT_TRUE(video.IsLoaded());
        return video;
    }
    // Null when no overlay is up in the fixture's scene, which is how the tests check that an ad
    // was taken down.
    HouseAdOverlay* Overlay() { return HouseAdOverlay::Showing(scene); }

    QuietLog quiet;
    HouseAdTestServer server;
    CurlHttpClient http;
    RecordingUrlOpener urls;
    Recorder log{std::this_thread::get_id()};
    std::unique_ptr<HouseAdSdk> sdk;
};

// The loads, their waits and the notifications, with the format workers on threads or
// pumped on the main thread.
class HouseAdSdkModeTest : public HouseAdSdkTest, public ::testing::WithParamInterface<JobQueue::Mode> {
protected:
    JobQueue::Mode mode() const override { return GetParam(); }
};

TEST_P(HouseAdSdkModeTest, FillAnswersBecomeLoadedOrAFailureWithItsMessage) {
    using nlohmann::json;
    // Starts from a valid fill and applies one edit, so each such case differs from a good answer
    // in a single field and the failure can be put down to it.
    auto with = [](auto edit) {
        json fill = HouseAdTestServer::Fill("interstitial");
        edit(fill);
        return fill.dump();
    };
    struct Case {
        const char* name;
        std::string body;
        int status;
        std::string picture;
        int pictureStatus;
        const char* expected;  // "loaded" or a part of the failure message
    };
    const std::string png = HouseAdTestServer::Png(48, 32, 40, 200, 120);
    const std::string good = HouseAdTestServer::Fill("interstitial").dump();
    // The oversized answer is a good fill behind 100000 spaces; leading blanks are valid JSON, so
    // only its size can refuse it. The broken picture has the 8 byte PNG signature and 7 bytes of
    // rubbish, 15 in all, so it looks like a PNG at the start but cannot be decoded.
    const Case cases[] = {
        {"a fill with its picture", good, 200, png, 200, "loaded"},
        {"no fill", R"({"fill":false,"reason":"no fill"})", 200, png, 200, "No fill"},
        {"an unknown format", with([](json& f) { f["format"] = "video"; }), 200, png, 200, "unknown format \"video\""},
        {"another format than asked", with([](json& f) { f["format"] = "banner"; }), 200, png, 200, "unknown format"},
        {"picture missing", good, 200, "", 404, "picture missing (HTTP 404)"},
        {"broken picture bytes", good, 200, std::string("\x89PNG\r\n\x1a\nrubbish", 15), 200, "broken picture: "},
        {"an answer over 64 KiB", std::string(100000, ' ') + good, 200, png, 200, "answer too large"},
        {"not JSON", "<html>oops</html>", 200, png, 200, "malformed answer"},
        {"a fill id that is not hex", with([](json& f) { f["id"] = "../../etc"; }), 200, png, 200, "not hex"},
        {"a colour that is not #RRGGBB", with([](json& f) { f["creative"]["accent"] = "red"; }), 200, png, 200, "#RRGGBB"},
        {"a duration past 60 s", with([](json& f) { f["creative"]["duration"] = 600; }), 200, png, 200, "duration"},
        {"a title that is a number", with([](json& f) { f["creative"]["title"] = 7; }), 200, png, 200, "title"},
        {"a script link", with([](json& f) { f["creative"]["link"] = "javascript:alert(1)"; }), 200, png, 200, "http(s)"},
        {"a refused request", R"({"error":"bad format"})", 400, png, 200, "fill refused (HTTP 400)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetFill(c.body, c.status);
        server.SetPicture(c.picture, c.pictureStatus);
        // A new recorder and a new ad for each case, so no outcome of one case is counted in the
        // next.
        Recorder out{std::this_thread::get_id()};
        auto ad = sdk->CreateInterstitial("pelmora-interstitial");
        Record(*ad, out);
        ad->LoadAd(sdk->CreateAdRequest());
        ASSERT_TRUE(out.WaitFor(1));
        const std::string line = out.Lines()[0];
        if (std::string(c.expected) == "loaded") {
            EXPECT_EQ(line, "loaded");
            EXPECT_TRUE(ad->IsLoaded());
            EXPECT_EQ(ad->MediationAdapterClassName(), "HouseAdapter");
        } else {
            EXPECT_NE(line.find(c.expected), std::string::npos) << line;
            EXPECT_FALSE(ad->IsLoaded());
            EXPECT_EQ(ad->MediationAdapterClassName(), "");
        }
        // Leaves time for a second outcome to turn up before the count is checked.
        PumpFor(20ms);
        EXPECT_EQ(out.Count(), 1u) << "exactly one outcome per load";
        ExpectRaisedWhereJobsRun(out, 1);
    }
    // The server notes its requests while it answers them, so its lists are read under its mutex.
    // The front entries belong to the first case.
    std::lock_guard lock(server.mutex);
    EXPECT_EQ(server.fillQueries.front(), "interstitial");
    EXPECT_EQ(server.apps.front(), "pelmora-house-app");
}

TEST(HouseAdSdkServerDown, LoadFailsWithTheTransportError) {
    QuietLog quiet;
    CurlHttpClient http;
    // Nothing listens on this port, so the load fails in the transport before there is any HTTP
    // status.
    HouseAdSdk sdk(HouseAdSdk::Settings{"127.0.0.1:" + std::to_string(LoopbackServer::ClosedPort()), &http});
    Recorder out{std::this_thread::get_id()};
    auto ad = sdk.CreateInterstitial("pelmora-interstitial");
    Record(*ad, out);
    ad->LoadAd({});
    ASSERT_TRUE(out.WaitFor(1));
    // rfind with position 0 can match only at the start, so this is a prefix check; the rest of
    // the message is free to vary.
    EXPECT_EQ(out.Lines()[0].rfind("failed: server unreachable", 0), 0u) << out.Lines()[0];
}

TEST_P(HouseAdSdkModeTest, ASlowAnswerNeitherBlocksTheCallNorTheFrames) {
    Gate gate;
    {
        std::lock_guard lock(server.mutex);
        // The gate holds back the server's answer until the test opens it.
        server.fillGate = &gate;
    }
    auto ad = sdk->CreateInterstitial("pelmora-interstitial");
    Record(*ad, log);
    const auto before = std::chrono::steady_clock::now();
    ad->LoadAd({});
    // The gate is still closed here, so a LoadAd or a frame that waited for the answer could not
    // come back within the 500 ms.
    Step(30);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
    EXPECT_EQ(log.Count(), 0u);
    gate.Open();
    ASSERT_TRUE(log.WaitFor(1));
    EXPECT_EQ(log.Lines()[0], "loaded");
    std::lock_guard lock(server.mutex);
    // The gate is a local of this test while the server belongs to the fixture, so the pointer is
    // cleared before the gate goes.
    server.fillGate = nullptr;
}

TEST_P(HouseAdSdkModeTest, StoppingTheSdkEndsAWaitingLoadPromptlyAndSilently) {
    Gate gate;
    {
        std::lock_guard lock(server.mutex);
        server.fillGate = &gate;
    }
    auto ad = sdk->CreateInterstitial("pelmora-interstitial");
    Record(*ad, log);
    ad->LoadAd({});
    // Lets the load reach the server, as the check below requires; otherwise the reset would only
    // be stopping a load that had not begun.
    PumpFor(50ms);
    {
        std::lock_guard lock(server.mutex);
        ASSERT_EQ(server.fillQueries.size(), 1u) << "the load waits on its answer";
    }
    const auto before = std::chrono::steady_clock::now();
    // The gate is still closed, so the SDK has to give up the transfer by itself instead of
    // waiting for the answer to end it.
    sdk.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    gate.Open();
    ad->LoadAd({});  // an ad outliving its SDK does nothing
    PumpFor(50ms);
    EXPECT_EQ(log.Count(), 0u);
    std::lock_guard lock(server.mutex);
    server.fillGate = nullptr;
}

TEST_P(HouseAdSdkModeTest, InterstitialShowsThenClosesWithItsNotificationsInOrderWhereJobsRun) {
    auto ad = LoadedInterstitial();
    ad->Show();
    EXPECT_FALSE(ad->IsLoaded()) << "a shown interstitial is used up";
    EXPECT_EQ(log.Count(), 1u) << "opening is never raised inside Show";
    // The overlay is up as soon as Show returns; only the notification about it is delayed.
    HouseAdOverlay* overlay = Overlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->kind(), HouseAdOverlay::Kind::Interstitial);
    ASSERT_TRUE(log.WaitFor(2));
    overlay->Close();
    ASSERT_TRUE(log.WaitFor(3));
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"loaded", "opening", "closed"}));
    ExpectRaisedWhereJobsRun(log, 3);
    EXPECT_EQ(Overlay(), nullptr);
    // Events are the fill id and a kind joined by a colon, compared sorted so that their order of
    // arrival does not matter.
    EXPECT_EQ(server.WaitForEventsSorted(1), Sorted({std::string(HouseAdTestServer::FILL_ID) + ":impression"}));
}

TEST_F(HouseAdSdkTest, TheOverlayDrawsOnTopAndSwallowsTapsMeantForTheGame) {
    GameObject& gameCanvas = scene.CreateGameObject("GameCanvas");
    gameCanvas.AddComponent<Canvas>();
    auto ad = LoadedInterstitial();
    ad->Show();
    Step();
    const std::vector<Canvas*>& canvases = scene.ui.canvases();
    ASSERT_FALSE(canvases.empty());
    // The last canvas in the list is the topmost, and the overlay must be there although the game
    // has a canvas of its own.
    EXPECT_EQ(canvases.back()->gameObject().name, HouseAdOverlay::OBJECT_NAME);
    // A tap far from the card and its controls still lands on the overlay's scrim.
    scene.ui.BuildNodes();
    const UiWorld::Node* hit = scene.ui.Raycast({10.0f, 950.0f});
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->canvas->gameObject().name, HouseAdOverlay::OBJECT_NAME);
    Overlay()->Close();
}

TEST_F(HouseAdSdkTest, TappingTheCtaAndTheCloseControlWorksThroughThePointer) {
    auto ad = LoadedInterstitial();
    ad->Show();
    Step();
    auto tap = [&](const char* control) {
        GameObject* go = scene.Find(control);
        ASSERT_NE(go, nullptr) << control;
        const UiRect r = go->GetComponent<RectTransform>()->screenRect();
        // Press and release go in separate frames, at the centre of the control's laid-out
        // rectangle, so the UI sees a whole tap. A missing control ends only this lambda, not the
        // test.
        scene.input.PushPointerDown(r.x + r.width / 2, r.y + r.height / 2);
        Step();
        scene.input.PushPointerUp(r.x + r.width / 2, r.y + r.height / 2);
        Step();
    };
    tap("Cta");
    EXPECT_EQ(urls.opened.size(), 1u);
    ASSERT_NE(Overlay(), nullptr) << "following the link leaves the ad up";
    tap("Close");
    EXPECT_EQ(Overlay(), nullptr);
    ASSERT_TRUE(log.WaitFor(4));
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"loaded", "opening", "leaving", "closed"}));
}

TEST_F(HouseAdSdkTest, ClickThroughReportsTheClickLeavesTheAppAndOpensTheLink) {
    auto ad = LoadedInterstitial();
    ad->Show();
    Overlay()->ClickThrough();
    ASSERT_EQ(urls.opened.size(), 1u);
    // The fill's link points back at the test server's own host.
    EXPECT_EQ(urls.opened[0], "http://" + server.host() + "/ads/landing/skins-neon");
    ASSERT_TRUE(log.WaitFor(3));
    EXPECT_EQ(log.Lines()[2], "leaving");
    const std::string id = HouseAdTestServer::FILL_ID;
    // The click is reported in addition to the impression, not in place of it.
    EXPECT_EQ(server.WaitForEventsSorted(2), Sorted({id + ":impression", id + ":click"}));
    Overlay()->Close();
}

TEST_F(HouseAdSdkTest, RewardedVideoPaysOnlyAtItsEndOnUnscaledTimeWhileTheGameIsPaused) {
    IRewardBasedVideoAd& video = LoadedRewarded(2.0f, log);
    // Stopped before the video starts, so a countdown on scaled time would not move at all.
    scene.time.timeScale = 0.0f;
    video.Show();
    HouseAdOverlay* overlay = Overlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->kind(), HouseAdOverlay::Kind::Rewarded);
    // Opening may take a few frames to arrive, and the video runs during them. The tolerance of
    // 0.1 s below leaves room for about six.
    StepUntil([&] { return log.Count() >= 2; });  // opening
    Step(60);                                      // 1 s of the 2
    EXPECT_FALSE(overlay->rewardEarned());
    EXPECT_NEAR(overlay->secondsLeft(), 1.0f, 0.1f);
    // Now at least 110 frames, or 1.83 s, have run: close to the end but short of it.
    Step(50);
    EXPECT_FALSE(overlay->rewardEarned());
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(log.Count(), 2u) << "nothing paid before the end";
    // At least 125 frames, or 2.08 s, which is past the 2 s of the video.
    Step(15);
    EXPECT_TRUE(overlay->rewardEarned());
    EXPECT_EQ(overlay->secondsLeft(), 0.0f);
    ASSERT_TRUE(log.WaitFor(3));
    EXPECT_EQ(Overlay(), overlay) << "the player closes it after the reward";
    overlay->Close();
    ASSERT_TRUE(log.WaitFor(4));
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"loaded", "opening", "rewarded", "closed"}));
    const std::string id = HouseAdTestServer::FILL_ID;
    // A video watched to its end reports a reward and no skip, even though it is closed
    // afterwards.
    EXPECT_EQ(server.WaitForEventsSorted(2), Sorted({id + ":impression", id + ":reward"}));
    EXPECT_EQ(scene.time.timeScale, 0.0f) << "the game's pause is the game's to end";
}

TEST_F(HouseAdSdkTest, ARunningRewardedVideoAllocatesNothingPerFrame) {
    IRewardBasedVideoAd& video = LoadedRewarded(5.0f, log);
    video.Show();
    // The first frames may allocate while the overlay settles; only the running state is measured.
    Step(3);
    {
        AllocationCounter counter;
        // 120 frames are 2 s of the 5, so the video does not end while the counter is active.
        Step(120);  // through two countdown changes
        EXPECT_EQ(counter.count(), 0);
    }
    Overlay()->Close();
}

TEST_F(HouseAdSdkTest, ClosingTheRewardedVideoEarlyReportsASkipAndNoReward) {
    struct Case {
        const char* name;
        bool backKey;
    };
    // Both ways out must give the same result. The second round loads the same shared video object
    // again, so this also shows that it can be reused after a close.
    for (const Case c : {Case{"close control", false}, Case{"back key", true}}) {
        SCOPED_TRACE(c.name);
        Recorder out{std::this_thread::get_id()};
        IRewardBasedVideoAd& video = LoadedRewarded(5.0f, out);
        video.Show();
        ASSERT_NE(Overlay(), nullptr);
        Step(60);
        if (c.backKey) {
            scene.input.PushKeyDown(KeyCode::Escape);
            Step();
            // Checked in the very frame in which the key went down, where the overlay has already
            // used it to close.
            EXPECT_FALSE(scene.input.GetKeyDown(KeyCode::Escape)) << "the game does not see the back key";
        } else {
            Overlay()->Close();
        }
        EXPECT_EQ(Overlay(), nullptr);
        ASSERT_TRUE(out.WaitFor(3));
        // Time for a late reward to show itself before the whole list is compared.
        std::this_thread::sleep_for(30ms);
        EXPECT_EQ(out.Lines(), (std::vector<std::string>{"loaded", "opening", "closed"}));
        scene.input.PushKeyDown(KeyCode::Escape);
        Step();
        EXPECT_TRUE(scene.input.GetKeyDown(KeyCode::Escape)) << "keys are the game's again";
        // The video object outlives this round but the recorder does not, so its handlers are
        // removed; otherwise the next round would call into a destroyed recorder.
        video.OnAdLoaded.Clear();
        video.OnAdFailedToLoad.Clear();
        video.OnAdOpening.Clear();
        video.OnAdClosed.Clear();
        video.OnAdRewarded.Clear();
        video.OnAdLeavingApplication.Clear();
    }
    const std::string id = HouseAdTestServer::FILL_ID;
    // Two rounds give two impressions and two skips.
    EXPECT_EQ(server.WaitForEventsSorted(4), Sorted({id + ":impression", id + ":skip", id + ":impression",
                                                                 id + ":skip"}));
}

TEST_F(HouseAdSdkTest, DestroyTakesTheAdDownAndSendsNothingMore) {
    auto ad = LoadedInterstitial();
    ad->Show();
    ASSERT_TRUE(log.WaitFor(2));
    // Takes the overlay down without a "closed", unlike Close on the overlay itself.
    ad->Destroy();
    EXPECT_EQ(Overlay(), nullptr);
    ad->LoadAd({});
    ad->Show();
    Step(5);
    // Real time, since stepped frames alone do not give a worker time to act.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"loaded", "opening"}));
    EXPECT_EQ(server.Events().size(), 1u) << "only the impression";
    std::lock_guard lock(server.mutex);
    // Still the one request of the first load: the LoadAd after Destroy did not reach the server.
    EXPECT_EQ(server.fillQueries.size(), 1u);
}

TEST_P(HouseAdSdkModeTest, DestroyDuringALoadSilencesItsOutcome) {
    Gate gate;
    {
        std::lock_guard lock(server.mutex);
        server.fillGate = &gate;
    }
    auto ad = sdk->CreateInterstitial("pelmora-interstitial");
    Record(*ad, log);
    ad->LoadAd({});
    // Lets the load get under way, so Destroy meets it while its answer is held back.
    PumpFor(30ms);
    ad->Destroy();
    gate.Open();
    // Long enough for the released answer to come in and be dropped.
    PumpFor(150ms);
    EXPECT_EQ(log.Count(), 0u);
    std::lock_guard lock(server.mutex);
    server.fillGate = nullptr;
}

// What the game does after a failed load or a close instead of making a new interstitial:
// the same object, its subscribers kept, loads again; what it queued or was loading
// before the recycle never reaches them, and a destroyed one cannot be recycled.
TEST_P(HouseAdSdkModeTest, ARecycledInterstitialLoadsAgainWithItsSubscribersAndForgetsItsPast) {
    server.SetFill(R"({"fill":false,"reason":"no fill"})");
    auto ad = sdk->CreateInterstitial("pelmora-interstitial");
    Record(*ad, log);
    ad->LoadAd({});
    ASSERT_TRUE(log.WaitFor(1));
    EXPECT_NE(log.Lines()[0].find("No fill"), std::string::npos) << log.Lines()[0];

    server.SetFill(HouseAdTestServer::Fill("interstitial").dump());
    // Record is not called again, so the lines that follow come through the handlers subscribed
    // before the recycle.
    ASSERT_TRUE(ad->Recycle());
    ad->LoadAd({});
    ASSERT_TRUE(log.WaitFor(2));
    EXPECT_EQ(log.Lines()[1], "loaded");
    EXPECT_TRUE(ad->IsLoaded());
    EXPECT_EQ(ad->MediationAdapterClassName(), "HouseAdapter");

    // Another interstitial's slow fill holds the format's worker, so what this one queues
    // now waits behind it: the opening of its show, then a load. Both are recycled away.
    Recorder other{std::this_thread::get_id()};
    auto busy = sdk->CreateInterstitial("pelmora-interstitial");
    Record(*busy, other);
    Gate gate;
    {
        std::lock_guard lock(server.mutex);
        server.fillGate = &gate;
    }
    busy->LoadAd({});
    // Gives the other load time to occupy the worker before anything is queued behind it.
    PumpFor(30ms);
    ad->Show();
    ASSERT_TRUE(ad->Recycle());
    EXPECT_EQ(Overlay(), nullptr) << "taken down";
    EXPECT_FALSE(ad->IsLoaded());
    EXPECT_EQ(ad->MediationAdapterClassName(), "");
    ad->LoadAd({});
    ASSERT_TRUE(ad->Recycle());
    // Opened only after both recycles, so the queued opening and load get their turn when they are
    // already out of date.
    gate.Open();
    ASSERT_TRUE(other.WaitFor(1));
    PumpFor(150ms);
    {
        std::lock_guard lock(server.mutex);
        server.fillGate = nullptr;
    }
    // The first line is compared with itself because its text was checked above; what counts here
    // is that there are just two.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{log.Lines()[0], "loaded"}))
        << "the recycled show's opening and the silenced load's outcome stay unraised";
    // Shows that the two recycles dropped only the past: a load started after them still reports.
    ad->LoadAd({});
    ASSERT_TRUE(log.WaitFor(3));
    EXPECT_EQ(log.Lines()[2], "loaded");
    ExpectRaisedWhereJobsRun(log, 3);

    ad->Destroy();
    // After Destroy the refusal is final, and the load that follows stays silent too.
    EXPECT_FALSE(ad->Recycle());
    ad->LoadAd({});
    PumpFor(50ms);
    EXPECT_EQ(log.Count(), 3u);
}

TEST_F(HouseAdSdkTest, AScenePassingWithAnAdUpStillClosesItOnce) {
    auto other = std::make_unique<Scene>();
    other->input.SetScreenSize(540, 960);
    other->Load();
    auto ad = LoadedInterstitial();
    ad->Show();  // in the most recent scene: other
    ASSERT_NE(HouseAdOverlay::Showing(*other), nullptr);
    // The ad is still held by the test, but its overlay goes with the scene; that has to count as
    // a close.
    other.reset();
    ASSERT_TRUE(log.WaitFor(3));
    // Time for a second "closed" to appear before the list is compared.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"loaded", "opening", "closed"}));
}

TEST_F(HouseAdSdkTest, BannerShowsAlongTheBottomOpensItsLinkAndHides) {
    server.SetFill(HouseAdTestServer::Fill("banner").dump());
    auto banner = sdk->CreateBanner("pelmora-banner", AdSize::Banner, AdPosition::Bottom);
    Record(*banner, log);
    banner->Show();  // not loaded yet: nothing
    EXPECT_EQ(Overlay(), nullptr);
    banner->LoadAd({});
    ASSERT_TRUE(log.WaitFor(1));
    ASSERT_EQ(log.Lines()[0], "loaded");
    banner->Show();
    ASSERT_NE(Overlay(), nullptr);
    EXPECT_EQ(Overlay()->kind(), HouseAdOverlay::Kind::Banner);
    EXPECT_FALSE(scene.input.keysCaptured()) << "a banner leaves the keys to the game";
    Overlay()->ClickThrough();
    ASSERT_TRUE(log.WaitFor(2));
    // For a banner "opening" comes with the click on its link; showing it added no line to the
    // log.
    EXPECT_EQ(log.Lines()[1], "opening");
    ASSERT_EQ(urls.opened.size(), 1u);
    banner->Hide();
    EXPECT_EQ(Overlay(), nullptr);
    // Hiding does not use up the fill, so the banner shows again without another load, unlike a
    // shown interstitial.
    banner->Show();
    EXPECT_NE(Overlay(), nullptr);
    banner->Destroy();
    EXPECT_EQ(Overlay(), nullptr);
    {
        std::lock_guard lock(server.mutex);
        EXPECT_EQ(server.fillQueries.back(), "banner");
    }
    const std::string id = HouseAdTestServer::FILL_ID;
    // The banner was shown twice, yet one impression is expected for its fill.
    EXPECT_EQ(server.WaitForEventsSorted(2), Sorted({id + ":impression", id + ":click"}));
}

// Runs each TEST_P of the suite once per mode. The names are spelled out because gtest would
// otherwise number the runs.
INSTANTIATE_TEST_SUITE_P(Modes, HouseAdSdkModeTest,
                         ::testing::Values(JobQueue::Mode::Threaded, JobQueue::Mode::EventDriven),
                         [](const auto& info) { return info.param == JobQueue::Mode::Threaded ? "Threaded" : "EventDriven"; });

TEST(HttpTransferWait, BlocksUntilDoneOrTheLimit) {
    auto transfer = std::make_shared<HttpTransfer>(HttpRequest{});
    EXPECT_FALSE(transfer->WaitFor(20ms));
    // The thread holds its own share of the transfer, so the transfer stays alive until MarkDone
    // has run.
    std::thread finisher([transfer] {
        std::this_thread::sleep_for(30ms);
        transfer->MarkDone();
    });
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(transfer->WaitFor(5s));
    // The limit was 5 s, so coming back within 2 s shows that MarkDone ended the wait and not the
    // limit.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
    finisher.join();
    // A finished transfer answers true even with no time to wait.
    EXPECT_TRUE(transfer->WaitFor(0ms));
}

}  // namespace
