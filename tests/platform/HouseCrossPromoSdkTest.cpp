// The house cross-promotion SDK against a scripted ad server on 127.0.0.1: every
// notification and completion arrives on the main thread inside a frame (never inside
// the call), a native advert is kept per placement and its picture decoded off the
// frame, and impressions and clicks reach the server; with the SDK's jobs on a worker
// thread or pumped on the main thread.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/CurlHttpClient.h"
#include "platform/GameObject.h"
#include "platform/JobQueue.h"
#include "platform/UrlOpener.h"
#include "platform/ads/HouseCrossPromoHost.h"
#include "platform/ads/HouseCrossPromoSdk.h"
#include "platform/HouseAdTestServer.h"
#include "support/QuietLog.h"
#include "support/SceneFixture.h"

namespace {

using namespace std::chrono_literals;

// Drives the SDK through a real HTTP client against the scripted server, with the test thread
// stepping the scene by hand. The fixture raises a flag around each stepped frame, and the
// note-taking callbacks check that flag and the thread id, so a notification fired from inside an
// SDK call or from a worker fails the test. Tests start a request, step frames until a note or
// callback appears, then read the SDK, the server's records or the opened addresses. A derived
// fixture repeats the parameterised tests in both job queue modes.
class RecordingUrlOpener : public IUrlOpener {
public:
    bool Open(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

class HouseCrossPromoSdkTest : public SceneFixture {
protected:
    // Read in SetUp and not in a constructor, so the override in the parameterised fixture takes
    // effect.
    virtual JobQueue::Mode mode() const { return JobQueue::Mode::Threaded; }
    void SetUp() override {
        scene.Load();
        UrlOpener::SetBackend(&urls);
        sdk = std::make_unique<HouseCrossPromoSdk>(HouseCrossPromoSdk::Settings{server.host(), &http, mode()});
        // Subscribed before a test can call Init or load an advert, so no notification is missed.
        sdk->OnConfigLoaded.Subscribe([this] { Note("config loaded"); });
        sdk->OnConfigFailedToLoad.Subscribe(
            [this](int code, const std::string& m) { Note("config failed " + std::to_string(code) + ": " + m); });
        sdk->OnAdAvailable.Subscribe([this](const std::string& type, const std::string& tag) {
            Note("available " + type + " " + tag);
        });
    }
    void TearDown() override {
        // The SDK goes first, while the client, server and opener it was given are still alive.
        // The opener is then unhooked because urls dies with the fixture and the global backend
        // would point at a dead object.
        sdk.reset();
        UrlOpener::SetBackend(nullptr);
    }
    // Only ever called from frames: each note checks it is on the main thread, in a frame.
    void Note(const std::string& what) {
        EXPECT_EQ(std::this_thread::get_id(), main);
        EXPECT_TRUE(inFrame) << what << " outside a frame";
        notes.push_back(what);
    }
    bool StepUntilNotes(std::size_t n) {
        return StepUntil([&] { return notes.size() >= n; });
    }
    void FrameStep() {
        // The flag is true just while Step runs, so a callback made straight from an SDK call sees
        // false and Note reports it.
        inFrame = true;
        Step();
        inFrame = false;
    }
    template <typename Done>
    bool StepUntil(Done done) {
        // The condition is tested before a frame, so one that already holds steps nothing. The
        // five seconds are wall clock, and the short sleep gives the network and worker threads
        // time to run between frames.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            FrameStep();
            std::this_thread::sleep_for(1ms);
        }
        return done();
    }

    QuietLog quiet;
    HouseAdTestServer server;
    CurlHttpClient http;
    RecordingUrlOpener urls;
    std::unique_ptr<HouseCrossPromoSdk> sdk;
    std::vector<std::string> notes;
    std::thread::id main = std::this_thread::get_id();
    bool inFrame = false;
};

class HouseCrossPromoSdkModeTest : public HouseCrossPromoSdkTest,
                                   public ::testing::WithParamInterface<JobQueue::Mode> {
protected:
    JobQueue::Mode mode() const override { return GetParam(); }
};

TEST_P(HouseCrossPromoSdkModeTest, InitReportsTheConfigurationOrWhyItFailed) {
    struct Case {
        const char* name;
        std::string body;
        int status;
        std::string expected;
    };
    // The first case copies the default status body here, before the loop starts to overwrite it.
    const Case cases[] = {
        {"the status answer", server.statusBody, 200, "config loaded"},
        {"a server error", R"({"error":"down"})", 503, "config failed 503: HTTP 503"},
        {"not the status object", "[1,2]", 200, "config failed -2: malformed status answer"},
    };
    // One SDK serves the three cases, so this also shows that Init can be called again after a
    // success or a failure. The codes differ by cause: an HTTP error passes its status on as 503,
    // while valid JSON of the wrong shape, an array, gives -2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notes.clear();
        {
            // The scope ends before Init because the status handler takes the same mutex to
            // answer.
            std::lock_guard lock(server.mutex);
            server.statusBody = c.body;
            server.statusCode = c.status;
        }
        sdk->Init();
        EXPECT_TRUE(notes.empty()) << "never inside the call";
        ASSERT_TRUE(StepUntilNotes(1));
        EXPECT_EQ(notes[0], c.expected);
    }
}

TEST(HouseCrossPromoSdkServerDown, InitFailsAsUnreachable) {
    QuietLog quiet;
    Scene scene;
    scene.Load();
    CurlHttpClient http;
    HouseCrossPromoSdk sdk(HouseCrossPromoSdk::Settings{"127.0.0.1:" + std::to_string(LoopbackServer::ClosedPort()), &http});
    // Zero stands for no answer yet and keeps the loop below going.
    int code = 0;
    sdk.OnConfigFailedToLoad.Subscribe([&](int c, const std::string&) { code = c; });
    sdk.Init();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (code == 0 && std::chrono::steady_clock::now() < deadline) {
        scene.Step(1.0f / 60.0f);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(code, HouseCrossPromoSdk::ERROR_UNREACHABLE);
}

TEST_P(HouseCrossPromoSdkModeTest, ANativeFillIsKeptForItsPlacementAndItsPictureLoadsOnTheMainThread) {
    // The answer must name the format asked for; a banner answer to this same request makes no
    // advert in a later test.
    server.SetFill(HouseAdTestServer::Fill("native").dump());
    server.SetPicture(HouseAdTestServer::Png(60, 90, 10, 20, 30));
    sdk->LoadNativeAdvert(NativeAdType::LargePromo2x3, "game_over");
    ASSERT_TRUE(StepUntilNotes(1));
    EXPECT_EQ(notes[0], "available NATIVE_AD game_over");
    {
        std::lock_guard lock(server.mutex);
        EXPECT_EQ(server.fillQueries.back(), "native");
        EXPECT_EQ(server.placements.back(), "game_over");
    }
    // Adverts are looked up by placement as well as type, so one loaded for game_over is not
    // handed out for shop.
    EXPECT_EQ(sdk->GetNativeAdvert(NativeAdType::LargePromo2x3, "shop"), nullptr);
    std::shared_ptr<INativeAd> ad = sdk->GetNativeAdvert(NativeAdType::LargePromo2x3, "game_over");
    ASSERT_NE(ad, nullptr);
    EXPECT_TRUE(ad->hasPicture());
    // The fill brings just the picture's address; the image stays null until LoadPicture has
    // completed.
    EXPECT_EQ(ad->picture(), nullptr);

    int calls = 0;
    bool loaded = false;
    ad->LoadPicture([&](bool ok) {
        Note("picture");
        ++calls;
        loaded = ok;
    });
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(StepUntil([&] { return calls > 0; }));
    // One more frame, to catch a callback that would fire a second time.
    FrameStep();
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(loaded);
    ASSERT_NE(ad->picture(), nullptr);
    EXPECT_EQ(ad->picture()->width(), 60);
    // The colour given to Png comes back with alpha 255, so the bytes were really downloaded and
    // decoded.
    EXPECT_EQ(ad->picture()->GetPixel(5, 5), (Image::Rgba{10, 20, 30, 255}));

    sdk->SendNativeImpression(*ad);
    sdk->SendNativeClick(*ad);
    // The click opens the page within the call and the impression opens nothing, hence exactly one
    // address. The creative's relative link is joined to the server's host.
    ASSERT_EQ(urls.opened.size(), 1u);
    EXPECT_EQ(urls.opened[0], "http://" + server.host() + "/ads/landing/skins-neon");
    const std::string id = HouseAdTestServer::FILL_ID;
    // The reports are jobs too: frames go on while they are sent.
    EXPECT_TRUE(StepUntil([&] { return server.Events().size() >= 2; }));
    EXPECT_EQ(server.WaitForEventsSorted(2), Sorted({id + ":impression", id + ":click"}));

    // Held outside: kept; let go: freed.
    sdk->DestroyUnusedAssets();
    EXPECT_NE(sdk->GetNativeAdvert(NativeAdType::LargePromo2x3, "game_over"), nullptr);
    // Drops the test's reference. The pointer returned in the check above was a temporary, so
    // nothing outside the SDK holds the advert now.
    ad.reset();
    sdk->DestroyUnusedAssets();
    EXPECT_EQ(sdk->GetNativeAdvert(NativeAdType::LargePromo2x3, "game_over"), nullptr);
}

TEST_F(HouseCrossPromoSdkTest, NoFillOrABadAnswerMakesNoAdvert) {
    // A plain refusal, a fill of the wrong format, and 70000 bytes that are not JSON.
    const std::string cases[] = {R"({"fill":false,"reason":"no fill"})", HouseAdTestServer::Fill("banner").dump(),
                                 std::string(70000, 'x')};
    for (const std::string& body : cases) {
        server.SetFill(body);
        std::size_t before = 0;
        {
            std::lock_guard lock(server.mutex);
            before = server.fillQueries.size();
        }
        sdk->LoadNativeAdvert(NativeAdType::LargePromo2x3, "game_over");
        // The server records a request before it answers, so this proves the request went out and
        // not that its answer came back.
        ASSERT_TRUE(StepUntil([&] {
            std::lock_guard lock(server.mutex);
            return server.fillQueries.size() > before;
        }));
        // A missing notification cannot be waited for, so twenty frames over at least 40 ms give a
        // wrong one time to show.
        for (int i = 0; i < 20; ++i) {
            FrameStep();
            std::this_thread::sleep_for(2ms);
        }
        EXPECT_TRUE(notes.empty());
        EXPECT_EQ(sdk->GetNativeAdvert(NativeAdType::LargePromo2x3, "game_over"), nullptr);
    }
}

TEST_P(HouseCrossPromoSdkModeTest, ABrokenOrMissingPictureCompletesOnceWithFalse) {
    server.SetFill(HouseAdTestServer::Fill("native").dump());
    sdk->LoadNativeAdvert(NativeAdType::LargePromo2x3, "game_over");
    ASSERT_TRUE(StepUntilNotes(1));
    auto ad = sdk->GetNativeAdvert(NativeAdType::LargePromo2x3, "game_over");
    ASSERT_NE(ad, nullptr);
    // Bytes that do not decode under status 200, then a 404 with no body. Both use the same
    // advert, so a failed load does not stop the next one.
    for (const auto& [bytes, status] : {std::pair<std::string, int>{"not a picture", 200}, {"", 404}}) {
        server.SetPicture(bytes, status);
        int calls = 0;
        // Starts true so that the false checked below must come from the callback.
        bool result = true;
        ad->LoadPicture([&](bool ok) {
            ++calls;
            result = ok;
        });
        ASSERT_TRUE(StepUntil([&] { return calls > 0; }));
        FrameStep();
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(result);
        EXPECT_EQ(ad->picture(), nullptr);
    }
}

TEST_P(HouseCrossPromoSdkModeTest, ASlowFillLeavesTheFramesRunning) {
    Gate gate;
    {
        // The gate is in place before the load, so the fill request is held at the server while
        // the frames below run.
        std::lock_guard lock(server.mutex);
        server.fillGate = &gate;
    }
    server.SetFill(HouseAdTestServer::Fill("native").dump());
    sdk->LoadNativeAdvert(NativeAdType::LargePromo2x3, "game_over");
    const auto before = std::chrono::steady_clock::now();
    for (int i = 0; i < 30; ++i) FrameStep();
    // A call or frame that waited for the held answer would take far longer than this, in either
    // mode.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
    EXPECT_TRUE(notes.empty());
    gate.Open();
    EXPECT_TRUE(StepUntilNotes(1));
    // The gate is a local of this test, so the server must let go of its address before the test
    // ends. The fill has been answered by now, so no handler is waiting on it.
    std::lock_guard lock(server.mutex);
    server.fillGate = nullptr;
}

TEST_F(HouseCrossPromoSdkTest, TheHostAndTheSdkMayGoInEitherOrder) {
    sdk->Init();
    GameObject* host = scene.Find(HouseCrossPromoHost::OBJECT_NAME);
    ASSERT_NE(host, nullptr);
    // First order: the host object goes while the SDK lives on. The frame after it lets the scene
    // carry out the removal before Init is called again.
    scene.Destroy(*host);
    FrameStep();
    sdk->Init();  // a new host is made
    ASSERT_TRUE(StepUntilNotes(1));
    // Second order: the SDK goes while its new host is still in the scene, and the next frame must
    // run without it.
    sdk.reset();
    FrameStep();  // the host outlives the SDK quietly
    EXPECT_EQ(NativeAdSizeOf(NativeAdType::LargePromo2x3).width, 960.0f);
    EXPECT_EQ(NativeAdSizeOf(NativeAdType::LargePromo2x3).height, 1440.0f);
}

// Runs each TEST_P of this fixture twice, with the mode as the name's ending. The TEST_F tests use
// the base fixture and run threaded only.
INSTANTIATE_TEST_SUITE_P(Modes, HouseCrossPromoSdkModeTest,
                         ::testing::Values(JobQueue::Mode::Threaded, JobQueue::Mode::EventDriven),
                         [](const auto& info) { return info.param == JobQueue::Mode::Threaded ? "Threaded" : "EventDriven"; });

}  // namespace
