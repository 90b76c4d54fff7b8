/*
 * Tests the cross-promotion panel from the SDK's notifications to the tap on the picture. A fake
 * SDK records the calls made to it and hands out the advert a test has put in `next`; the test
 * then announces that advert, ends its picture's load by hand and changes the game state. The
 * manager is expected to place the picture, report the impression, slide the panel in at game over
 * and hide it at the next start. The panel comes from the scene's own builder, so positions and
 * taps are checked against the real layout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/TapDaqManager.h"
#include "flow/GameState.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "scene/CrossPromoBuilder.h"
#include "support/QuietLog.h"
#include "support/SceneFixture.h"

namespace {

class FakeNativeAd : public INativeAd {
public:
    explicit FakeNativeAd(std::string tag, bool withPicture = true) : _tag(std::move(tag)), _hasPicture(withPicture) {}
    const std::string& placementTag() const override { return _tag; }
    NativeAdType type() const override { return NativeAdType::LargePromo2x3; }
    bool hasPicture() const override { return _hasPicture; }
    // Only keeps the callback, so the picture stays loading until the test calls FinishLoad. A
    // test can thus look at the time in between or end two loads in either order.
    void LoadPicture(std::function<void(bool)> done) override {
        ++loads;
        _done = std::move(done);
    }
    std::shared_ptr<Image> picture() const override { return _picture; }

    // Ends the picture's load as the SDK would, in a later frame.
    void FinishLoad(bool ok) {
        if (ok) {
            // 2 x 3 pixels of 4 bytes each, all zero but two bytes of the first pixel, which the
            // placing test looks for in the sprite.
            std::vector<std::uint8_t> pixels(2 * 3 * 4, 0);
            pixels[0] = 200;  // the top-left pixel's red
            pixels[3] = 255;
            _picture = std::make_shared<Image>(2, 3, std::move(pixels));
        }
        // The callback is taken out before it is called, so one that starts another load keeps its
        // new callback, and a second FinishLoad finds nothing to call. After a failed load
        // picture() stays null.
        auto done = std::move(_done);
        _done = nullptr;
        if (done) done(ok);
    }
    int loads = 0;

private:
    std::string _tag;
    bool _hasPicture;
    std::shared_ptr<Image> _picture;
    std::function<void(bool)> _done;
};

// A cross-promotion SDK the test drives: it records the calls and hands out the advert
// the test put there.
class FakeCrossPromoSdk : public ICrossPromoSdk {
public:
    void Init() override { ++inits; }
    void LoadNativeAdvert(NativeAdType type, const std::string& tag) override {
        EXPECT_EQ(type, NativeAdType::LargePromo2x3);
        loadRequests.push_back(tag);
    }
    std::shared_ptr<INativeAd> GetNativeAdvert(NativeAdType, const std::string& tag) override {
        ++gets;
        // Hands out the same advert until the test replaces it, and null when the tag asked for is
        // not the advert's.
        return next && next->placementTag() == tag ? next : nullptr;
    }
    void DestroyUnusedAssets() override { ++cleanups; }
    void SendNativeImpression(const INativeAd& ad) override { impressions.push_back(&ad); }
    void SendNativeClick(const INativeAd& ad) override { clicks.push_back(&ad); }
    void OnApplicationPause(bool paused) override { pauses.push_back(paused); }

    std::shared_ptr<FakeNativeAd> next;
    int inits = 0, gets = 0, cleanups = 0;
    std::vector<std::string> loadRequests;
    // Addresses kept to compare identity; the tests hold the adverts themselves.
    std::vector<const INativeAd*> impressions, clicks;
    std::vector<bool> pauses;
};

// The shipped panel on a 540 x 960 canvas (scale 0.5) over a game state.
class TapDaqManagerTest : public SceneFixture {
protected:
    // The screen size is set before the canvas exists, and the SDK before the scene loads, since
    // the manager initialises it and subscribes to it on start-up.
    void SetUp() override {
        scene.input.SetScreenSize(540, 960);
        state = &scene.CreateGameObject("GameManager").AddComponent<GameState>();
        GameObject& canvasObject = scene.CreateGameObject("Canvas");
        canvasObject.AddComponent<RectTransform>();
        canvas = &canvasObject.AddComponent<Canvas>();
        manager = &BuildCrossPromo(scene, *state, canvasObject.transform());
        manager->sdk = &sdk;
        scene.Load();
        Step();
        panel = manager->largeCrossPromoObject.Get();
    }
    // The SDK outlives the scene, as the process's SDK does.
    void TearDown() override { scene.Unload(); }

    // An advert announced and its picture loaded: the panel has a picture to show.
    std::shared_ptr<FakeNativeAd> PlaceAd() {
        // The advert goes into `next` before the announcement, because the manager fetches it in
        // response. The load is finished last: FinishLoad does nothing until a callback has been
        // handed over.
        auto ad = std::make_shared<FakeNativeAd>("game_over");
        sdk.next = ad;
        sdk.OnAdAvailable.Invoke(NATIVE_AD_TYPE_TEXT, "game_over");
        Step();
        ad->FinishLoad(true);
        return ad;
    }
    bool PanelShown() const { return panel->gameObject().activeSelf(); }
    float PanelX() const { return panel->anchoredPosition.x; }
    // Takes canvas units and pushes screen pixels, half as many at this scale. Press and release
    // go into separate frames, so the input sees first one and then the other.
    void Tap(Vector2 canvasPoint) {
        const Vector2 p = canvas->CanvasToScreenPoint(canvasPoint);
        scene.input.PushPointerDown(p.x, p.y);
        Step();
        scene.input.PushPointerUp(p.x, p.y);
        Step();
    }
    // The centre of an element of the panel, in canvas units.
    Vector2 CentreOf(const char* name) const {
        GameObject* go = scene.Find(name);
        RectTransform* rt = go ? go->GetComponent<RectTransform>() : nullptr;
        if (!rt) {
            // Records a failure and returns the origin, so a missing element is reported by name
            // instead of crashing the test.
            ADD_FAILURE() << "no " << name;
            return {};
        }
        return rt->rect().center();
    }

    // In canvas units: the 540 pixel screen at scale 0.5 is 1080 wide.
    static constexpr float HIDDEN_X = -1080.0f;  // the panel's full width, off the left edge

    FakeCrossPromoSdk sdk;
    GameState* state = nullptr;
    Canvas* canvas = nullptr;
    TapDaqManager* manager = nullptr;
    RectTransform* panel = nullptr;
};

TEST_F(TapDaqManagerTest, StartsTheSdkHiddenAndLoadsOnceItsConfigurationIsThere) {
    EXPECT_EQ(sdk.inits, 1);
    EXPECT_FALSE(PanelShown());
    EXPECT_FLOAT_EQ(PanelX(), HIDDEN_X);
    EXPECT_TRUE(sdk.loadRequests.empty());

    sdk.OnConfigLoaded.Invoke();
    EXPECT_TRUE(manager->isTapDaqReady);
    EXPECT_EQ(sdk.loadRequests, std::vector<std::string>{"game_over"});
    // The first request came from the configuration, the second comes from this game start.
    state->currentState(GameState::State::InGame);
    EXPECT_EQ(sdk.loadRequests.size(), 2u) << "every game start asks for an advert";
}

TEST_F(TapDaqManagerTest, AConfigurationFailureIsLoggedAndAsksForNothing) {
    QuietLog quiet;
    sdk.OnConfigFailedToLoad.Invoke(3, "no network");
    EXPECT_FALSE(manager->isTapDaqReady);
    EXPECT_TRUE(sdk.loadRequests.empty());
    ASSERT_EQ(quiet.lines.size(), 1u);
    EXPECT_NE(quiet.lines[0].find("no network"), std::string::npos);
}

TEST_F(TapDaqManagerTest, NoPanelAtGameOverBeforeAPictureIsPlaced) {
    state->currentState(GameState::State::InGame);
    state->currentState(GameState::State::GameOver);
    // 40 frames are two thirds of a second, longer than the slide, so a panel that was on its way
    // in would be seen.
    Step(40);
    EXPECT_FALSE(PanelShown());

    // An advert whose picture is still loading is not enough either.
    auto ad = std::make_shared<FakeNativeAd>("game_over");
    // FinishLoad is not called on this advert, so its picture stays loading through the whole game
    // over.
    sdk.next = ad;
    sdk.OnAdAvailable.Invoke(NATIVE_AD_TYPE_TEXT, "game_over");
    state->currentState(GameState::State::InGame);
    state->currentState(GameState::State::GameOver);
    Step(40);
    EXPECT_FALSE(PanelShown());
    EXPECT_TRUE(sdk.impressions.empty());
}

TEST_F(TapDaqManagerTest, AnnouncementsOfAnotherTypeOrPlacementAreIgnored) {
    sdk.next = std::make_shared<FakeNativeAd>("game_over");
    // Each pair is wrong in one respect: the placement, the type, and the letter case of the type.
    // Zero gets show that they are turned away before the SDK is asked for an advert.
    for (auto [type, tag] : std::vector<std::pair<const char*, const char*>>{
             {"NATIVE_AD", "main_menu"}, {"INTERSTITIAL", "game_over"}, {"native_ad", "game_over"}}) {
        sdk.OnAdAvailable.Invoke(type, tag);
    }
    EXPECT_EQ(sdk.gets, 0);
    EXPECT_EQ(sdk.next->loads, 0);
    EXPECT_EQ(manager->largeNativeAd, nullptr);
}

TEST_F(TapDaqManagerTest, APlacedPictureIsReportedAndShownFullSize) {
    auto ad = PlaceAd();
    EXPECT_EQ(sdk.cleanups, 1);
    EXPECT_EQ(manager->largeNativeAd, ad);
    EXPECT_TRUE(manager->isTapdaqAdLoaded);
    ASSERT_EQ(sdk.impressions.size(), 1u);
    EXPECT_EQ(sdk.impressions[0], ad.get());
    UiImage* image = manager->largeCrossPromoImage.Get();
    ASSERT_NE(image->sprite, nullptr);
    EXPECT_EQ(image->sprite->width(), 2);
    EXPECT_EQ(image->sprite->height(), 3);
    // The byte FinishLoad wrote, so the sprite holds the advert's own pixels.
    EXPECT_EQ(image->sprite->pixels()[0], 200);
    const RectTransform* rt = image->gameObject().GetComponent<RectTransform>();
    // 960 x 1440 keeps the picture's 2 to 3 shape and does not depend on its size in pixels.
    EXPECT_EQ(rt->sizeDelta.x, 960.0f);
    EXPECT_EQ(rt->sizeDelta.y, 1440.0f);
    EXPECT_FALSE(PanelShown()) << "shown only at game over";
}

TEST_F(TapDaqManagerTest, APictureThatIsNotThereIsNotShown) {
    struct Case {
        const char* name;
        bool hasPicture;
        bool loads;
    };
    // In the first case the load would succeed, so what keeps the panel hidden is the advert
    // naming no picture. In the second it names one that fails to load.
    for (const Case& c : std::vector<Case>{{"no picture named", false, true}, {"the load failed", true, false}}) {
        SCOPED_TRACE(c.name);
        // A new log for each case, so an error from the first cannot satisfy the second.
        QuietLog quiet;
        auto ad = std::make_shared<FakeNativeAd>("game_over", c.hasPicture);
        sdk.next = ad;
        sdk.OnAdAvailable.Invoke(NATIVE_AD_TYPE_TEXT, "game_over");
        ad->FinishLoad(c.loads);
        state->currentState(GameState::State::GameOver);
        Step(40);
        EXPECT_FALSE(manager->isTapdaqAdLoaded);
        EXPECT_FALSE(PanelShown());
        EXPECT_TRUE(sdk.impressions.empty());
        EXPECT_FALSE(quiet.lines.empty()) << "an error is logged";
    }
}

TEST_F(TapDaqManagerTest, APictureOfAnAdvertAlreadyReplacedIsNotPlaced) {
    auto first = std::make_shared<FakeNativeAd>("game_over");
    auto second = std::make_shared<FakeNativeAd>("game_over");
    sdk.next = first;
    sdk.OnAdAvailable.Invoke(NATIVE_AD_TYPE_TEXT, "game_over");
    sdk.next = second;
    sdk.OnAdAvailable.Invoke(NATIVE_AD_TYPE_TEXT, "game_over");
    // The older load ends after the newer advert was taken. Placing it would show one advert's
    // picture while impressions and clicks go to the other.
    first->FinishLoad(true);
    EXPECT_FALSE(manager->isTapdaqAdLoaded);
    EXPECT_TRUE(sdk.impressions.empty());
    second->FinishLoad(true);
    ASSERT_EQ(sdk.impressions.size(), 1u);
    EXPECT_EQ(sdk.impressions[0], second.get());
}

TEST_F(TapDaqManagerTest, GameOverSlidesThePanelInOverHalfASecondOnUnscaledTime) {
    PlaceAd();
    scene.time.timeScale = 0.0f;  // the panel moves while the game stands still
    state->currentState(GameState::State::GameOver);
    EXPECT_TRUE(PanelShown());
    EXPECT_FLOAT_EQ(PanelX(), HIDDEN_X);
    Step(7);  // 7/60 s into the slide: an exponential ease-out has gone 4/5 of the way
    // An exponential ease-out leaves 2^(-10 t/d) of the way to go. At t = 7/60 s and d = 0.5 s
    // that is 2^-2.33, about 0.2, so the panel stands near -214.
    EXPECT_NEAR(PanelX(), HIDDEN_X * std::exp2(-10.0f * (7.0f / 60.0f) / 0.5f), 5.0f);
    // 31 frames in all, about 0.52 s.
    Step(24);  // past 0.5 s
    EXPECT_FLOAT_EQ(PanelX(), 0.0f);
    EXPECT_TRUE(PanelShown());
}

TEST_F(TapDaqManagerTest, AGameStartWhileShowingHidesAtOnce) {
    PlaceAd();
    state->currentState(GameState::State::GameOver);
    Step(10);  // mid-slide: the running tween must not pull it back in
    state->currentState(GameState::State::InGame);
    EXPECT_FALSE(PanelShown());
    EXPECT_FLOAT_EQ(PanelX(), HIDDEN_X);
    // Long enough for the interrupted slide to have ended; had it not been stopped, the panel
    // would stand at 0 by now.
    Step(40);
    EXPECT_FLOAT_EQ(PanelX(), HIDDEN_X);
    // The last picture stays placed: the next game over shows it while a new one loads.
    state->currentState(GameState::State::GameOver);
    EXPECT_TRUE(PanelShown());
}

TEST_F(TapDaqManagerTest, TheAdvertTakesItsClickAndTheCloseControlSlidesItOut) {
    auto ad = PlaceAd();
    state->currentState(GameState::State::GameOver);
    // Lets the slide finish, so the centres are taken from the panel at rest.
    Step(40);
    Tap(CentreOf("Picture"));
    ASSERT_EQ(sdk.clicks.size(), 1u);
    EXPECT_EQ(sdk.clicks[0], ad.get());

    Tap(CentreOf("CloseButton"));
    EXPECT_EQ(sdk.clicks.size(), 1u) << "closing is no click";
    EXPECT_TRUE(PanelShown()) << "it slides out first";
    // Just over half a second. The panel is switched off only at the end of the slide, which is
    // why it was still active right after the tap.
    Step(31);
    EXPECT_FLOAT_EQ(PanelX(), HIDDEN_X);
    EXPECT_FALSE(PanelShown());
}

TEST_F(TapDaqManagerTest, NotificationsReachItOnlyWhileEnabledAndPausesArePassedOn) {
    EXPECT_EQ(sdk.OnAdAvailable.subscriberCount(), 1);
    manager->SetEnabled(false);
    EXPECT_EQ(sdk.OnConfigLoaded.subscriberCount(), 0);
    EXPECT_EQ(sdk.OnConfigFailedToLoad.subscriberCount(), 0);
    EXPECT_EQ(sdk.OnAdAvailable.subscriberCount(), 0);
    manager->SetEnabled(true);
    // One again and not two: disabling had removed the old handler before enabling added a new
    // one.
    EXPECT_EQ(sdk.OnAdAvailable.subscriberCount(), 1);

    scene.SendApplicationPause(true);
    scene.SendApplicationPause(false);
    EXPECT_EQ(sdk.pauses, (std::vector<bool>{true, false}));
}

}  // namespace
