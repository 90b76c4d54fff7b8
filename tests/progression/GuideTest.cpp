// The one-time hints in a small scene with the real head controller taking the taps: a
// game state, a head on its lanes, a camera holder with the main camera, a canvas with
// the hint visuals, and a settings store that outlives the scene as an installation
// outlives a run of the app.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "flow/GameState.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/SettingsStore.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiAnimator.h"
#include "platform/ui/UiImage.h"
#include "player/PlayerController.h"
#include "player/ScoreComponent.h"
#include "progression/GuideManager.h"
#include "support/HeadRig.h"
#include "track/CollectibleBusrt.h"
#include "track/PerfectTransitionHandler.h"

namespace {

// One frame at 60 per second. Waits in the tests are counted in these frames, so Step(40) is about
// 0.67 s of play and Step(30) half a second.
constexpr float STEP = 1.0f / 60.0f;

// The three hints that freeze the game until a tap. The login hint is not among them: it has no
// freeze to test and gets its own cases further down.
enum class Hint { Block, Eat, Warning };

// Build can run more than once in a test. Each run replaces the scene and all pointers into it but
// keeps the store, which is how a test restarts the app with its settings intact.
class GuideTest : public ::testing::Test {
protected:
    void SetUp() override { Build(true); }

    // A fresh scene on the same store: a restart of the app.
    void Build(bool withVisuals) {
        guide = nullptr;
        // The new scene is constructed first and the old one is destroyed by the assignment, so
        // the old manager is gone before the new one is added below.
        scene = std::make_unique<Scene>();
        scene->SetSettingsStore(&store);
        scene->input.SetScreenSize(1080, 1920);  // canvas scale 1: pixels are reference units

        GameObject& gm = scene->CreateGameObject("GameManager");
        gm.tag = "GameManager";
        state = &gm.AddComponent<GameState>();
        guide = &scene->CreateGameObject("Guide").AddComponent<GuideManager>();

        player = &scene->CreateGameObject("Player");
        player->tag = "Player";
        controller = &head_rig::AddController(*player);
        // No block line: keep the perfect-change slow motion out of the time scale.
        player->AddComponent<PerfectTransitionHandler>().minTimeScale = 1.0f;
        head_rig::AddCameraHolder(*scene, *player, 1.0f, -20.0f);
        // The count is the tests' evidence that a tap changed a lane. The lambda captures the
        // fixture, which outlives the controller because the scene is a member.
        controller->PlayerTransitionStartedEvent.Subscribe([this] { ++transitions; });

        if (withVisuals) AddVisuals();
        // The visuals are wired before loading, so the manager has its references from its first
        // frame on.
        scene->Load();
        Step();
        controller->OnFirstTouch();
        Step(40);  // the first lane change is over
        // The first touch sets off a transition of its own. Clearing the count here lets the tests
        // expect exact numbers for their own taps.
        transitions = 0;
    }

    // Makes a hint object that starts inactive, so finding it active later proves that the manager
    // switched it on. The height of 120 matters too: the placement test expects the red line text
    // to be raised by just that much.
    GameObject& UiObject(const char* name, Transform& parent) {
        GameObject& o = scene->CreateGameObject(name, &parent);
        o.AddComponent<RectTransform>().sizeDelta = {300, 120};
        o.SetActive(false);
        return o;
    }

    // Gives the manager its visuals. The object names are part of the contract, since Visible, On
    // and CenterOf look the objects up by name.
    void AddVisuals() {
        GameObject& canvas = scene->CreateGameObject("Canvas");
        canvas.AddComponent<Canvas>();
        Transform& c = canvas.transform();
        GameObject& bg = UiObject("Background", c);
        bg.GetComponent<RectTransform>()->Stretch();
        guide->background = &bg.AddComponent<UiImage>();
        GameObject& blockText = UiObject("BlockText", c);
        guide->blockText = &blockText;
        // The number is a child of the block text and is not switched off itself, so it appears
        // and disappears with its parent.
        GameObject& number = scene->CreateGameObject("Number", &blockText.transform());
        number.AddComponent<RectTransform>();
        guide->socreText = &number.AddComponent<Label>();
        guide->blockLight = &UiObject("BlockLight", c).AddComponent<UiImage>();
        guide->eatText = &UiObject("EatText", c);
        guide->eatLight = &UiObject("EatLight", c).AddComponent<UiImage>();
        guide->redLineGuide = &UiObject("RedLineGuide", c);
        guide->line = &UiObject("Line", c);
        guide->fbGuide = &UiObject("FbGuide", c);
        guide->fbRightGuide = &UiObject("FbRightGuide", c);
        GameObject& button = scene->CreateGameObject("FbBtn", &c);
        button.AddComponent<RectTransform>();
        // Starts disabled, so the login tests can tell that showing the hint is what turned the
        // animation on.
        button.AddComponent<UiAnimator>().SetEnabled(false);
        guide->fbBtn = &button;
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) scene->Step(STEP);
    }
    // Queues a key press and runs one frame to have it handled. Callers check the result straight
    // afterwards, so a dismissal has to take effect within that frame.
    void Tap() {
        scene->input.PushKeyDown(KeyCode::A);
        Step();
    }

    // Stands six units above the head's current height rather than at a fixed spot, because the
    // head has already travelled during Build and moves on between hints.
    GameObject& Block(int number) {
        GameObject& b = scene->CreateGameObject("Block");
        b.transform().localPosition = {2.0f, player->transform().position().y + 6.0f, 0.0f};
        b.AddComponent<ScoreComponent>().SetScore(number);
        return b;
    }
    CollectibleBusrt& Burst() {
        GameObject& b = scene->CreateGameObject("Burst");
        b.transform().localPosition = {-2.0f, player->transform().position().y + 4.0f, 0.0f};
        b.transform().localScale = Vector3(0.8f);
        // The sphere gives the pick-up bounds, from which the eat text takes part of its height
        // above it.
        b.AddComponent<MeshRenderer>(PrimitiveType::Sphere, nullptr);
        return b.AddComponent<CollectibleBusrt>();
    }
    GameObject& WarningLine() {
        GameObject& w = scene->CreateGameObject("Warning");
        w.transform().localPosition = {0.0f, player->transform().position().y - 3.0f, 0.0f};
        return w;
    }

    // Calls the manager's handler directly with a newly made object, so no collision or camera
    // movement has to be staged. Calling it again for the same hint stands for meeting the next
    // block, pick-up or warning.
    void Trigger(Hint hint) {
        switch (hint) {
            case Hint::Block: guide->OnBlockHit(Block(7), true); break;
            case Hint::Eat: guide->OnCollectibleHit(&Burst()); break;
            case Hint::Warning: guide->OnShowWarning(WarningLine()); break;
        }
    }
    bool IsUp(Hint hint) const {
        switch (hint) {
            case Hint::Block: return guide->IsBlockGuideShow;
            case Hint::Eat: return guide->IsEatGuideShow;
            case Hint::Warning: return guide->IsRedLineGuideShow;
        }
        return false;
    }
    // The hint's own two objects.
    bool Visible(Hint hint) const {
        auto on = [this](const char* name) {
            const GameObject* o = scene->Find(name, true);
            return o && o->activeSelf();
        };
        switch (hint) {
            case Hint::Block: return on("BlockText") && on("BlockLight");
            case Hint::Eat: return on("EatText") && on("EatLight");
            case Hint::Warning: return on("RedLineGuide") && on("Line");
        }
        return false;
    }
    // Unlike Visible this dereferences the result at once, so the object must exist. The second
    // argument lets the search find inactive objects as well.
    bool On(const char* name) const { return scene->Find(name, true)->activeSelf(); }
    // At canvas scale 1 this centre can be compared directly with the pixel position that Screen
    // returns.
    Vector2 CenterOf(const char* name) const { return scene->Find(name, true)->GetComponent<RectTransform>()->rect().center(); }
    Vector3 Screen(const GameObject& o) const {
        return Camera::main(*scene)->WorldToScreenPoint(o.transform().position());
    }

    // Declared before the scene and therefore destroyed after it, since the scene keeps a pointer
    // to the store.
    MemorySettingsStore store;
    std::unique_ptr<Scene> scene;
    GameState* state = nullptr;
    GuideManager* guide = nullptr;
    GameObject* player = nullptr;
    PlayerController* controller = nullptr;
    int transitions = 0;
};

// One row for each in-play hint. The name becomes the test's suffix, so it must be unique and made
// of letters and digits; the key is where the store remembers that the hint was shown.
struct HintCase {
    const char* name;
    Hint hint;
    const char* key;
};

// The fixture already derives from the test base class, so the parameter comes in through the
// interface class alone.
class InPlayHintTest : public GuideTest, public ::testing::WithParamInterface<HintCase> {};

TEST_P(InPlayHintTest, FreezesUntilATapThatOnlyDismissesIt) {
    const HintCase& c = GetParam();
    Trigger(c.hint);
    EXPECT_TRUE(IsUp(c.hint));
    EXPECT_TRUE(Visible(c.hint));
    EXPECT_TRUE(On("Background"));
    // The flag is written on showing and not on dismissal. The restart test below depends on this,
    // as it closes the app before any tap.
    EXPECT_EQ(store.GetInt(c.key), 1) << "stored as it is shown";
    EXPECT_FLOAT_EQ(scene->time.timeScale, 0.0f);

    // Clock and height are noted while frozen. Thirty frames would otherwise advance the clock by
    // half a second and carry the head upwards.
    const double clock = scene->time.time;
    const float y = player->transform().position().y;
    Step(30);
    EXPECT_DOUBLE_EQ(scene->time.time, clock);
    EXPECT_FLOAT_EQ(player->transform().position().y, y) << "the head stands still";
    EXPECT_TRUE(IsUp(c.hint));

    Tap();
    EXPECT_FALSE(IsUp(c.hint));
    EXPECT_FALSE(Visible(c.hint));
    EXPECT_FALSE(On("Background"));
    EXPECT_FLOAT_EQ(scene->time.timeScale, 1.0f);
    EXPECT_EQ(transitions, 0) << "the dismissing tap changes no lane";
    EXPECT_EQ(controller->_tapCount, 0);
    // A few frames are needed before the height can differ, since the head moves again only once
    // the time scale is back at 1.
    Step(5);
    EXPECT_GT(player->transform().position().y, y) << "the run goes on";

    Tap();
    EXPECT_EQ(transitions, 1) << "the next tap counts as usual";
    // Lets the lane change end before the hint is triggered a second time.
    Step(40);
    Trigger(c.hint);
    EXPECT_FALSE(IsUp(c.hint)) << "once per installation";
    EXPECT_FALSE(Visible(c.hint));
    EXPECT_FLOAT_EQ(scene->time.timeScale, 1.0f);
}

// The auto-breaker takes the taps (touch off) and breaks blocks and eats pick-ups, so a
// fresh installation can meet its first block or pick-up under it: the frozen game must
// still come back at a tap, which then changes no lane.
TEST_P(InPlayHintTest, ATapDismissesItWhileTouchIsOff) {
    const HintCase& c = GetParam();
    // Set after Build, because the first touch that starts the run is made with touch still on.
    controller->isTouchOn = false;
    Trigger(c.hint);
    ASSERT_TRUE(IsUp(c.hint));
    Tap();
    EXPECT_FALSE(IsUp(c.hint));
    EXPECT_FLOAT_EQ(scene->time.timeScale, 1.0f);
    // With the hint gone this is an ordinary tap, and it must be ignored for lanes just as the
    // dismissing one was.
    Tap();
    EXPECT_EQ(transitions, 0) << "with touch off, taps still change no lane";
    EXPECT_EQ(controller->_tapCount, 0);
}

TEST_P(InPlayHintTest, NotShownAgainAfterTheAppClosedWhileItWasUp) {
    const HintCase& c = GetParam();
    Trigger(c.hint);
    ASSERT_TRUE(IsUp(c.hint));
    // The scene is dropped while its time scale is 0. The new one has to run at 1, with nothing
    // but the stored flag carried over.
    Build(true);  // closed before any tap
    EXPECT_EQ(GuideManager::instance, guide);
    Trigger(c.hint);
    EXPECT_FALSE(IsUp(c.hint));
    EXPECT_FALSE(Visible(c.hint));
    EXPECT_FALSE(On("Background"));
    EXPECT_FLOAT_EQ(scene->time.timeScale, 1.0f);
}

TEST_P(InPlayHintTest, WorksWithoutAnyVisualOrCamera) {
    const HintCase& c = GetParam();
    // The manager's visual pointers stay unset here, and with the camera disabled there is no
    // screen position to compute. Freeze and dismissal must work without either.
    Build(false);
    Camera::main(*scene)->SetEnabled(false);
    ASSERT_EQ(Camera::main(*scene), nullptr);
    Trigger(c.hint);
    EXPECT_TRUE(IsUp(c.hint));
    EXPECT_FLOAT_EQ(scene->time.timeScale, 0.0f);
    Tap();
    EXPECT_FALSE(IsUp(c.hint));
    EXPECT_FLOAT_EQ(scene->time.timeScale, 1.0f);
}

// The last argument names the cases by their row instead of an index, giving for example
// Guide/InPlayHintTest.WorksWithoutAnyVisualOrCamera/HitBlock.
INSTANTIATE_TEST_SUITE_P(Guide, InPlayHintTest,
                         ::testing::Values(HintCase{"HitBlock", Hint::Block, "hit_block_guide"},
                                           HintCase{"EatBall", Hint::Eat, "eat_ball_guide"},
                                           HintCase{"CameraOutView", Hint::Warning, "camera_out_view_guide"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuideTest, HintsArePlacedOverWhatTheyExplain) {
    GameObject& block = Block(42);
    const Vector3 b = Screen(block);
    guide->OnBlockHit(block, false);
    EXPECT_EQ(scene->Find("Number", true)->GetComponent<Label>()->text(), "42");
    // The text is centred halfway between the left screen edge and the block, so a block at x 700
    // has its text at x 350. The light sits on the block itself.
    EXPECT_NEAR(CenterOf("BlockText").x, b.x * 0.5f, 0.01f);
    EXPECT_NEAR(CenterOf("BlockText").y, b.y + 160.0f, 0.01f);
    EXPECT_NEAR(CenterOf("BlockLight").x, b.x, 0.01f);
    EXPECT_NEAR(CenterOf("BlockLight").y, b.y, 0.01f);
    // Each hint is dismissed before the next is placed. Time runs for a moment in between, so the
    // next object and its screen position are worked out afresh.
    Tap();

    CollectibleBusrt& burst = Burst();
    const Vector3 e = Screen(burst.gameObject());
    guide->OnCollectibleHit(&burst);
    // A sphere scaled 0.8 has world bounds 0.8 high.
    EXPECT_NEAR(CenterOf("EatText").x, e.x, 0.01f);
    // For a pick-up at screen height 1000 the text centre is expected at 1220.8 and the light at
    // 1020.
    EXPECT_NEAR(CenterOf("EatText").y, e.y + 0.8f + 220.0f, 0.01f);
    EXPECT_NEAR(CenterOf("EatLight").y, e.y + 20.0f, 0.01f);
    Tap();

    GameObject& warning = WarningLine();
    const Vector3 w = Screen(warning);
    guide->OnShowWarning(warning);
    EXPECT_NEAR(CenterOf("Line").x, w.x, 0.01f);
    EXPECT_NEAR(CenterOf("Line").y, w.y, 0.01f);
    EXPECT_NEAR(CenterOf("RedLineGuide").y, w.y + 120.0f, 0.01f) << "raised by its own height";
}

// The eat hint comes up first and the block hint second, yet the first tap takes the block hint
// away and the second the eat hint. One tap must not clear both.
TEST_F(GuideTest, EachTapDismissesOneOfTwoHintsInTheControllersOrder) {
    guide->OnCollectibleHit(&Burst());
    guide->OnBlockHit(Block(3), true);
    ASSERT_TRUE(guide->IsEatGuideShow && guide->IsBlockGuideShow);

    Tap();
    EXPECT_FALSE(guide->IsBlockGuideShow);
    EXPECT_FALSE(Visible(Hint::Block));
    EXPECT_TRUE(guide->IsEatGuideShow);
    EXPECT_TRUE(Visible(Hint::Eat));
    EXPECT_TRUE(On("Background")) << "still dimmed behind the hint that is up";

    Tap();
    EXPECT_FALSE(guide->IsEatGuideShow);
    EXPECT_FALSE(Visible(Hint::Eat));
    EXPECT_FALSE(On("Background"));
    EXPECT_EQ(transitions, 0);
}

TEST_F(GuideTest, ABurstlessCollectibleStillBringsUpTheEatHint) {
    // With no pick-up there is no position to place the hint at, but it must still show and freeze
    // the game.
    guide->OnCollectibleHit(nullptr);
    EXPECT_TRUE(guide->IsEatGuideShow);
    EXPECT_TRUE(Visible(Hint::Eat));
    EXPECT_FLOAT_EQ(scene->time.timeScale, 0.0f);
}

TEST_F(GuideTest, LoginHintFollowsTheLoginAndTheBanner) {
    GameObject& button = *scene->Find("FbBtn", true);
    guide->ShowFbGuide(true);
    EXPECT_TRUE(On("FbGuide"));
    EXPECT_FALSE(On("FbRightGuide"));
    EXPECT_TRUE(button.GetComponent<UiAnimator>()->enabled());

    // The two texts are alternatives: moving hides the first and shows the one on the right.
    guide->MoveFBGuideText();  // a banner came up
    EXPECT_FALSE(On("FbGuide"));
    EXPECT_TRUE(On("FbRightGuide"));

    // The login button's handler marks it finished, then hides it.
    guide->SetFBLoginGuideFinish(true);
    guide->ShowFbGuide(false);
    EXPECT_FALSE(On("FbGuide"));
    EXPECT_FALSE(On("FbRightGuide"));
    EXPECT_FALSE(button.GetComponent<UiAnimator>()->enabled());
    // Ending the hint also sets the button's scale to a quarter in x and y and leaves z at 1, so a
    // size left by the animation does not stay.
    EXPECT_NEAR(button.transform().localScale.x, 0.25f, 1e-6f);
    EXPECT_NEAR(button.transform().localScale.y, 0.25f, 1e-6f);
    EXPECT_NEAR(button.transform().localScale.z, 1.0f, 1e-6f);
    EXPECT_EQ(store.GetInt("fb_login_guide"), 1);
    // A later banner must not bring the text back once the hint has ended.
    guide->MoveFBGuideText();
    EXPECT_FALSE(On("FbRightGuide"));
}

TEST_F(GuideTest, ABannerDoesNotBringUpALoginHintThatIsNotShown) {
    guide->ShowFbGuide(false);  // already logged in
    guide->MoveFBGuideText();
    EXPECT_FALSE(On("FbGuide"));
    EXPECT_FALSE(On("FbRightGuide"));

    guide->ShowFbGuide(true);
    // Hiding also ends the state in which a banner may move the text, so the call after it shows
    // nothing.
    guide->HideFBGuideText();  // the game-over screen
    EXPECT_FALSE(On("FbGuide"));
    guide->MoveFBGuideText();
    EXPECT_FALSE(On("FbRightGuide"));
}

TEST_F(GuideTest, HideForTheGameOverScreenLeavesTheButtonAlone) {
    GameObject& button = *scene->Find("FbBtn", true);
    guide->ShowFbGuide(true);
    guide->MoveFBGuideText();
    guide->HideFBGuideText();
    EXPECT_FALSE(On("FbGuide"));
    EXPECT_FALSE(On("FbRightGuide"));
    // In contrast to ShowFbGuide(false), this hides the texts and keeps the button animated and at
    // full size.
    EXPECT_TRUE(button.GetComponent<UiAnimator>()->enabled());
    EXPECT_NEAR(button.transform().localScale.x, 1.0f, 1e-6f);
}

// With every visual pointer unset, both the showing and the hiding calls must pass through. The
// last check adds that hiding the login hint does not mark it finished.
TEST_F(GuideTest, LoginCallsWithoutVisualsDoNotCrash) {
    Build(false);
    guide->ShowFbGuide(true);
    guide->MoveFBGuideText();
    guide->HideFBGuideText();
    guide->ShowFbGuide(false);
    guide->ShowBlockGuide(true);
    guide->ShowEatBallText(false);
    guide->ShowWarningText(true);
    EXPECT_FALSE(guide->IsFBLoginGuideFinish());
}

TEST_F(GuideTest, FinishedOnlyWhenTheKeyHoldsExactlyOne) {
    // Pairs a key with its getter and setter. The lambdas in the table capture nothing, which is
    // what lets them convert to these plain function pointers.
    struct Flag {
        const char* key;
        bool (*is)(const GuideManager&);
        void (*set)(GuideManager&, bool);
    };
    const Flag flags[] = {
        {"fb_login_guide", [](const GuideManager& g) { return g.IsFBLoginGuideFinish(); },
         [](GuideManager& g, bool v) { g.SetFBLoginGuideFinish(v); }},
        {"eat_ball_guide", [](const GuideManager& g) { return g.IsEatBallGuideFinish(); },
         [](GuideManager& g, bool v) { g.SetEatBallGuideFinish(v); }},
        {"hit_block_guide", [](const GuideManager& g) { return g.IsHitBlockGuideFinish(); },
         [](GuideManager& g, bool v) { g.SetHitBlockGuideFinish(v); }},
        {"camera_out_view_guide", [](const GuideManager& g) { return g.IsCameraOutViewGuideFinish(); },
         [](GuideManager& g, bool v) { g.SetCameraOutViewGuideFinish(v); }},
        {"level_score_guide", [](const GuideManager& g) { return g.IsLevelScoreGuideFinish(); },
         [](GuideManager& g, bool v) { g.SetLevelScoreGuideFinish(v); }},
    };
    for (const Flag& f : flags) {
        SCOPED_TRACE(f.key);
        store.DeleteKey(f.key);
        EXPECT_FALSE(f.is(*guide));
        store.SetInt(f.key, 2);
        EXPECT_FALSE(f.is(*guide));
        // Replaces the 2 under the same key with a value of another type, so an integer read must
        // not find a 1 there.
        store.SetFloat(f.key, 1.0f);
        EXPECT_FALSE(f.is(*guide)) << "a float 1 is not the int 1";
        f.set(*guide, true);
        // The default of -1 tells a missing key from a stored value. After clearing, the key must
        // hold 0 and not be deleted.
        EXPECT_EQ(store.GetInt(f.key, -1), 1);
        EXPECT_TRUE(f.is(*guide));
        f.set(*guide, false);
        EXPECT_EQ(store.GetInt(f.key, -1), 0);
        EXPECT_FALSE(f.is(*guide));
    }
}

TEST_F(GuideTest, InstanceIsTheLiveManager) {
    EXPECT_EQ(GuideManager::instance, guide);
    // Destroying the scene destroys the manager, which must clear the static pointer so that later
    // code does not reach a dead object.
    scene.reset();
    guide = nullptr;
    EXPECT_EQ(GuideManager::instance, nullptr);
}

}  // namespace
