// Panels that fade and scale in and out on unscaled time, the back-key stack, the press
// animations of buttons and toggles, the toggle's click and picture, the loading circles
// and the two-mesh number text.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioClip.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/TextMesh.h"
#include "platform/render/Texture.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiImage.h"
#include "support/SceneFixture.h"
#include "support/UiFixture.h"
#include "ui/AnimatingButton.h"
#include "ui/AnimatingToggle.h"
#include "ui/BackButton.h"
#include "ui/ButtonAnimation.h"
#include "ui/LoadingCircle.h"
#include "ui/SoundManager.h"
#include "ui/TextGroupUpdater.h"
#include "ui/ToggleButtonAnimation.h"
#include "ui/ToggleButtonSound.h"
#include "ui/ToggleButtonSpriteChanger.h"
#include "ui/UIElementGroup.h"
#include "ui/VideoLoadingCircle.h"

namespace {

constexpr float EPS = 1e-4f;

// EXPECT_NEAR does not stop the test, so a wrong pose reports each component that is off. The
// tolerance is there because the poses compared here come out of interpolation or float
// multiplication.
void ExpectVec(const Vector3& v, const Vector3& expected, float eps = EPS) {
    EXPECT_NEAR(v.x, expected.x, eps);
    EXPECT_NEAR(v.y, expected.y, eps);
    EXPECT_NEAR(v.z, expected.z, eps);
}

// ---------------------------------------------------------------------------------------
// UIElementGroup

class UIElementGroupTest : public SceneFixture, public ::testing::WithParamInterface<float> {
protected:
    // The two durations differ on purpose: a hide that ran for the show's 0.5 s would take twice
    // the frames expected from 0.25 s and miss the 1.5 frame tolerance.
    static constexpr float SHOW = 0.5f;
    static constexpr float HIDE = 0.25f;
    // z is 1 in both poses, so only x and y have a way to go.
    static inline const Vector3 HIDDEN{0.5f, 0.5f, 1.0f};
    static inline const Vector3 SHOWN{1.0f, 1.0f, 1.0f};

    // The panel is switched off before the scene loads, so each test starts with Show on an
    // inactive object. The time scale comes from the test parameter and is set last, after
    // loading.
    void SetUp() override {
        panel = &scene.CreateGameObject("Panel");
        group = &panel->AddComponent<UIElementGroup>();
        group->hiddenScale = HIDDEN;
        group->shownScale = SHOWN;
        group->showDuration = SHOW;
        group->hideDuration = HIDE;
        panel->SetActive(false);
        scene.Load();
        scene.time.timeScale = GetParam();
    }
    // The fixture adds no CanvasGroup of its own and the pointer is not checked, so the panel must
    // have one by the time this is called.
    float alpha() const { return panel->GetComponent<CanvasGroup>()->alpha; }
    // Subscribes a handler that counts and then takes itself off the event.
    static void OneShot(Event<>& event, EventHandle& handle, int& count) {
        // The handler reads the handle only when the event is raised, by which time Subscribe has
        // returned and filled it in. Event, handle and count are held by reference and must
        // outlive the subscription. The event also has to cope with a handler that leaves while it
        // is being called.
        handle = event.Subscribe([&event, &handle, &count] {
            ++count;
            event.Unsubscribe(handle);
        });
    }
    // Frames until count moves, at most limit.
    int StepUntil(const int& count, int limit) {
        // The result counts from 1: a change during the first Step gives 1. The count is compared
        // with its value on entry, so a counter that has already moved can be waited on again.
        const int before = count;
        for (int i = 1; i <= limit; ++i) {
            Step();
            if (count != before) return i;
        }
        // A timeout gives -1, which lies far enough from the expected frame counts to fail the
        // caller's range check.
        return -1;
    }

    GameObject* panel = nullptr;
    UIElementGroup* group = nullptr;
};

TEST_P(UIElementGroupTest, ShowThenHideRunOnUnscaledTimeAndRaiseTheirEventsOnce) {
    int shown = 0, hidden = 0;
    EventHandle showHandle, hideHandle;
    OneShot(group->ShowFinishEvent, showHandle, shown);
    OneShot(group->HideFinishEvent, hideHandle, hidden);

    // Show has to put the panel into its hidden pose within the call itself. The checks below run
    // before any frame, so a panel that first appeared at full size for one frame would fail here.
    group->Show();
    EXPECT_TRUE(panel->activeSelf()) << "the panel comes up at once";
    ExpectVec(panel->transform().localScale, HIDDEN);
    EXPECT_FLOAT_EQ(alpha(), 0.0f);

    // With frames of 1/60 s, 15 of them make 0.25 s, half of the show. The checks only ask for
    // values strictly between the two ends, so the easing curve can change without breaking them.
    Step(15);
    EXPECT_GT(alpha(), 0.0f) << "half way the panel fades in, paused or not";
    EXPECT_LT(alpha(), 1.0f);
    EXPECT_GT(panel->transform().localScale.x, HIDDEN.x);
    EXPECT_EQ(shown, 0);

    const int frames = StepUntil(shown, 60);
    // StepUntil starts counting after the 15 frames above, hence the sum. At 1/60 s per frame the
    // target is 0.5 * 60 = 30, and the tolerance allows one frame either way for where the tween
    // starts and ends.
    EXPECT_NEAR(15 + frames, SHOW / STEP, 1.5f) << "the show takes showDuration of unscaled time";
    EXPECT_EQ(shown, 1);
    EXPECT_FLOAT_EQ(alpha(), 1.0f);
    ExpectVec(panel->transform().localScale, SHOWN);
    EXPECT_FALSE(group->ShowFinishEvent.HasListeners()) << "the one-shot handler took itself off";

    // The hide must begin from the shown pose without a jump, so the pose is checked again before
    // the first frame passes.
    group->Hide();
    ExpectVec(panel->transform().localScale, SHOWN);
    EXPECT_FLOAT_EQ(alpha(), 1.0f);
    const int hideFrames = StepUntil(hidden, 60);
    EXPECT_NEAR(hideFrames, HIDE / STEP, 1.5f);
    EXPECT_EQ(hidden, 1);
    EXPECT_FALSE(panel->activeSelf()) << "the panel is off once the hide has finished";
    EXPECT_FLOAT_EQ(alpha(), 0.0f);
    ExpectVec(panel->transform().localScale, HIDDEN);
    EXPECT_FALSE(group->HideFinishEvent.HasListeners());

    // Shown again: the earlier one-shot handler is gone, a later subscriber is called.
    int later = 0;
    group->ShowFinishEvent.Subscribe([&later] { ++later; });
    // Sixty frames are about twice the length of the show, so an event raised a second time after
    // the end would be counted too.
    group->Show();
    Step(60);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(later, 1);
    EXPECT_TRUE(panel->activeSelf());
}

// A show asked for while a hide still runs (a tap in the first frames of the game, when
// the in-play score's first hide is under way) wins: the panel ends up, not switched off.
TEST_P(UIElementGroupTest, AShowDuringARunningHideLeavesThePanelUp) {
    struct Case {
        const char* name;
        float showDuration;  // against HIDE = 0.25 s
        int showAfterFrames;
    };
    // At 1/60 s per frame the hide ends on its frame 15. In the first case the new show starts at
    // frame 3 and needs 30 more, so the hide ends in the middle of it. In the second it starts at
    // frame 2, needs 3, and is done by about frame 5, so the end of the hide comes later and must
    // not switch the panel off.
    for (const Case& c : {Case{"a longer show", SHOW, 3}, Case{"a show that ends before the hide", 0.05f, 2}}) {
        // Set before the first Show, the duration applies to both shows of the round.
        group->showDuration = c.showDuration;
        group->Show();
        Step(60);
        int hidden = 0;
        // Subscribed only once the panel is fully up, so the count covers this one hide.
        group->HideFinishEvent.Subscribe([&hidden] { ++hidden; });
        group->Hide();
        Step(c.showAfterFrames);
        group->Show();
        Step(60);
        EXPECT_EQ(hidden, 1) << c.name << ": the hide still reports its end";
        EXPECT_TRUE(panel->activeSelf()) << c.name;
        EXPECT_FLOAT_EQ(alpha(), 1.0f) << c.name;
        ExpectVec(panel->transform().localScale, SHOWN);
        // The handler refers to the local hidden of this round. Left on the event, it would write
        // to a dead variable when the next round hides the panel.
        group->HideFinishEvent.Clear();
    }
    // The reverse still hides: the last request holds.
    group->showDuration = SHOW;
    group->Show();
    Step(3);
    group->Hide();
    Step(60);
    EXPECT_FALSE(panel->activeSelf());
}

// Each test runs at time scale 1 and at 0. At 0 scaled time stands still, so an animation that
// depended on it would never finish and the frame counts would fail.
INSTANTIATE_TEST_SUITE_P(TimeScale, UIElementGroupTest, ::testing::Values(1.0f, 0.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             // The exact comparison holds because the parameter is the literal
                             // 0.0f passed through unchanged.
                             return info.param == 0.0f ? std::string("Paused") : std::string("Running");
                         });

// ---------------------------------------------------------------------------------------
// BackButton

class BackButtonTest : public SceneFixture {
protected:
    // The handler stack and the background hook are static and outlive a test. The stack is
    // cleared before the component is made, because the component puts its exit handler on it.
    void SetUp() override {
        BackButton::listeners.Clear();
        // The hook captures this fixture, so TearDown has to reset it before the fixture goes
        // away.
        BackButton::moveAppToBackground = [this] { ++backgrounded; };
        back = &scene.CreateGameObject("BackButton").AddComponent<BackButton>();
        scene.Load();
    }
    void TearDown() override {
        // The scene goes first, while the stack still stands, because a BackButton takes its
        // handler off when it is destroyed. The static state is reset after that.
        scene.Unload();
        BackButton::moveAppToBackground = nullptr;
        BackButton::listeners.Clear();
    }
    // The key is only queued by the push; the handler runs inside the Step that follows, so the
    // effects can be checked as soon as this returns.
    void Press(KeyCode key = KeyCode::Escape) {
        scene.input.PushKeyDown(key);
        Step();
    }
    // A panel whose close path takes its handler off the stack, as the game's panels do.
    EventHandle Open(std::vector<std::string>& closed, const char* name, Object* owner = nullptr) {
        // RemoveLast takes off the handler that is running, which is right only because the
        // topmost one is called. The list and the name are kept by reference and pointer, so they
        // must live as long as the handler. With an owner, the handler counts as gone once that
        // object is destroyed.
        return BackButton::listeners.Add(
            [&closed, name] {
                closed.push_back(name);
                BackButton::RemoveLast();
            },
            owner);
    }

    BackButton* back = nullptr;
    int backgrounded = 0;
};

// The stack is exit, shop, popup from the bottom up, and three presses take it from the top down
// to the exit handler.
TEST_F(BackButtonTest, TopmostPanelClosesFirstThenTheAppGoesToTheBackground) {
    EXPECT_EQ(BackButton::listeners.size(), 1u) << "the exit handler sits at the bottom";
    std::vector<std::string> closed;
    Open(closed, "shop");
    Open(closed, "popup");

    Step();
    EXPECT_TRUE(closed.empty()) << "no key, no call";

    Press();
    EXPECT_EQ(closed, (std::vector<std::string>{"popup"}));
    EXPECT_EQ(backgrounded, 0);
    // Z serves as a back key just as Escape does.
    Press(KeyCode::Z);
    EXPECT_EQ(closed, (std::vector<std::string>{"popup", "shop"}));
    EXPECT_EQ(backgrounded, 0);

    Press();
    EXPECT_EQ(backgrounded, 1) << "only the exit handler is left";
    Press();
    EXPECT_EQ(backgrounded, 2) << "the exit handler stays: the app only went to the background";
    EXPECT_EQ(BackButton::listeners.size(), 1u);
}

// A press calls the top handler but does not pop it, so two presses reach the same one twice. A
// panel whose close path forgets RemoveLast would block everything beneath it.
TEST_F(BackButtonTest, AHandlerStaysUntilItsPanelRemovesIt) {
    int calls = 0;
    BackButton::listeners.Add([&calls] { ++calls; });
    Press();
    Press();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(backgrounded, 0);
    BackButton::RemoveLast();
    Press();
    EXPECT_EQ(backgrounded, 1);
}

TEST_F(BackButtonTest, RemovedAndOrphanedHandlersAreSkipped) {
    std::vector<std::string> closed;
    Open(closed, "shop");
    const EventHandle popup = Open(closed, "popup");
    GameObject& leaderboard = scene.CreateGameObject("Leaderboard");
    Open(closed, "leaderboard", &leaderboard);

    // The handle takes out an entry from the middle of the stack, while the leaderboard still lies
    // above it.
    BackButton::listeners.Remove(popup);
    scene.Destroy(leaderboard);
    // A frame passes without a key, so the destruction takes effect. Of the four entries, the
    // popup went by handle and the leaderboard because its owner is gone, which leaves two.
    Step();
    EXPECT_EQ(BackButton::listeners.size(), 2u) << "shop and exit";

    Press();
    EXPECT_EQ(closed, (std::vector<std::string>{"shop"})) << "the removed popup and the destroyed board are skipped";
    Press();
    EXPECT_EQ(backgrounded, 1);
}

// From the bottom the stack is exit, shop, dead popup. If RemoveLast took only the dead entry, the
// next press would call the shop's handler and the app would not go to the background.
TEST_F(BackButtonTest, RemoveLastPassesOverAnOrphanedTop) {
    std::vector<std::string> closed;
    Open(closed, "shop");
    GameObject& popupObject = scene.CreateGameObject("Popup");
    Open(closed, "popup", &popupObject);
    scene.Destroy(popupObject);
    Step();
    BackButton::RemoveLast();  // the shop closes by its own button
    Press();
    EXPECT_TRUE(closed.empty());
    EXPECT_EQ(backgrounded, 1) << "the shop's handler went, not the dead popup's only";
}

TEST_F(BackButtonTest, OnePressIsServedOnceAndADestroyedBackButtonLeavesNoHandler) {
    GameObject& second = scene.CreateGameObject("BackButton2");
    second.AddComponent<BackButton>();
    // The handler is added as soon as the component is, without waiting for a frame, so the second
    // exit handler lies below the panels opened next.
    EXPECT_EQ(BackButton::listeners.size(), 2u);
    std::vector<std::string> closed;
    Open(closed, "shop");
    Open(closed, "popup");
    // Both components see the same key in the same frame. If each served it, the popup and the
    // shop would close together.
    Press();
    EXPECT_EQ(closed, (std::vector<std::string>{"popup"})) << "two BackButtons, one press: one panel closes";

    scene.Destroy(second);
    Step();
    // The destroyed component's handler lies underneath the shop's, so it has to remove its own
    // entry and not whatever is on top.
    EXPECT_EQ(BackButton::listeners.size(), 2u) << "shop and the first exit handler";
    // After this the back pointer no longer refers to a live component and must not be used.
    scene.Destroy(back->gameObject());
    Step();
    EXPECT_EQ(BackButton::listeners.size(), 1u);
}

// ---------------------------------------------------------------------------------------
// Press animations on a button and a toggle, through real taps

class PressAnimationTest : public UiFixture {
protected:
    static constexpr float OFFSET = 12.0f;
    static constexpr float SCALE = 0.9f;
    // Neither pose is the default, so an animation that returned to zero position or unit scale
    // would be caught. It also shows that the press is relative: x goes from 3 to 3 - 12 = -9 and
    // the x scale from 2 to 2 * 0.9 = 1.8.
    static inline const Vector3 START_POSITION{3.0f, 4.0f, 0.5f};
    static inline const Vector3 START_SCALE{2.0f, 2.0f, 1.0f};

    // The tests call this after adding the animation, so the rest pose has to be taken at the
    // press and not when the component is added.
    void Place(GameObject& go) {
        go.transform().localPosition = START_POSITION;
        go.transform().localScale = START_SCALE;
    }
    // The position is turned into screen coordinates first, as the input queue takes those. The
    // Step delivers the event, so the pressed pose is there on return.
    void Down(float x, float y) {
        const Vector2 p = Screen(x, y);
        scene.input.PushPointerDown(p.x, p.y);
        Step();
    }
    void Up(float x, float y) {
        const Vector2 p = Screen(x, y);
        scene.input.PushPointerUp(p.x, p.y);
        Step();
    }
    // A positive offset moves the control to the left, and the factor applies to all three scale
    // components.
    void ExpectPressed(GameObject& go) {
        ExpectVec(go.transform().localPosition, START_POSITION - Vector3(OFFSET, 0.0f, 0.0f));
        ExpectVec(go.transform().localScale, START_SCALE * SCALE);
    }
    // Exact equality is intended. The pose has to be restored from a saved copy, since undoing the
    // offset and the factor by arithmetic could leave rounding errors that build up over many
    // presses.
    void ExpectAtRest(GameObject& go) {
        EXPECT_EQ(go.transform().localPosition, START_POSITION) << "back exactly where it was";
        EXPECT_EQ(go.transform().localScale, START_SCALE);
    }
};

TEST_F(PressAnimationTest, ToggleShiftsLeftAndScalesWhilePressedAndRaisesUpBeforeItFlips) {
    GameObject& go = Box("VibrationButton", nullptr, 100, 100, 200, 100);
    auto& toggle = go.AddComponent<AnimatingToggle>();
    auto& anim = go.AddComponent<ToggleButtonAnimation>();
    anim.toggleButton = &toggle;
    anim.newOffsetX = OFFSET;
    anim.newScale = SCALE;
    Place(go);
    std::vector<std::string> log;
    toggle.onPointerDown.Subscribe([&log] { log.push_back("down"); });
    // The handler writes down the toggle's state at that moment, so "up:off" followed by
    // "changed:on" proves that the release is reported before the flip.
    toggle.onPointerUp.Subscribe([&log, &toggle] { log.push_back(toggle.isOn() ? "up:on" : "up:off"); });
    toggle.onValueChanged.Subscribe([&log](bool on) { log.push_back(on ? "changed:on" : "changed:off"); });

    Down(150, 150);
    ExpectPressed(go);
    Up(150, 150);
    ExpectAtRest(go);
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up:off", "changed:on"}));

    // Released off the control: no flip, and the pose still comes back.
    Down(150, 150);
    ExpectPressed(go);
    Up(900, 1500);
    ExpectAtRest(go);
    // Still on from the first tap; a flip on the second release would have turned it off.
    EXPECT_TRUE(toggle.isOn());
}

TEST_F(PressAnimationTest, ButtonShiftsLeftAndScalesWhilePressedThenClicks) {
    GameObject& go = Box("SkinsButton", nullptr, 100, 100, 200, 100);
    auto& button = go.AddComponent<AnimatingButton>();
    auto& anim = go.AddComponent<ButtonAnimation>();  // finds the button on its object
    anim.newOffsetX = OFFSET;
    anim.newScale = SCALE;
    Place(go);
    int clicks = 0;
    button.onClick.Subscribe([&clicks] { ++clicks; });

    Down(150, 150);
    ExpectPressed(go);
    // The click belongs to the release, so holding the button down must not count one yet.
    EXPECT_EQ(clicks, 0);
    Up(150, 150);
    ExpectAtRest(go);
    EXPECT_EQ(clicks, 1);
}

// The events are raised directly, because real taps would not deliver a release without a press or
// two presses in a row.
TEST_F(PressAnimationTest, AReleaseWithoutASavedPressLeavesThePoseAlone) {
    GameObject& go = Box("Toggle", nullptr, 100, 100, 200, 100);
    auto& toggle = go.AddComponent<AnimatingToggle>();
    auto& anim = go.AddComponent<ToggleButtonAnimation>();
    anim.newOffsetX = OFFSET;
    anim.newScale = SCALE;
    Place(go);
    // No pose has been saved yet. Restoring one here would overwrite the placed pose with whatever
    // the unset copy holds.
    toggle.onPointerUp.Invoke();
    ExpectAtRest(go);
    // Two presses in a row do not compound.
    toggle.onPointerDown.Invoke();
    // If the second press saved the pose already shifted, x would end at 3 - 24 = -21 and the
    // scale at 2 * 0.81 = 1.62, and the release would restore the wrong pose.
    toggle.onPointerDown.Invoke();
    ExpectPressed(go);
    toggle.onPointerUp.Invoke();
    ExpectAtRest(go);
}

TEST_F(PressAnimationTest, ADestroyedAnimationIsNoLongerCalled) {
    GameObject& go = Box("Toggle", nullptr, 100, 100, 200, 100);
    auto& toggle = go.AddComponent<AnimatingToggle>();
    GameObject& other = scene.CreateGameObject("Animated");
    auto& anim = other.AddComponent<ToggleButtonAnimation>();
    (void)anim;
    // The search for a toggle stays on the component's own object and does not pick up one
    // elsewhere in the scene.
    EXPECT_EQ(toggle.onPointerDown.ListenerCount(), 0u) << "none on its own object: nothing to watch";
    auto& watching = go.AddComponent<ToggleButtonAnimation>();
    EXPECT_EQ(toggle.onPointerDown.ListenerCount(), 1u);
    // Only the animation is destroyed. The toggle lives on, so a handler left on its events would
    // run on a dead component at the next press.
    scene.Destroy(watching);
    Step();
    EXPECT_EQ(toggle.onPointerDown.ListenerCount(), 0u);
    EXPECT_EQ(toggle.onPointerUp.ListenerCount(), 0u);
}

// ---------------------------------------------------------------------------------------
// The toggle's click and picture

std::shared_ptr<AudioClip> Click() {
    // At 44100 samples a second this lasts one second, so the source is still playing when a test
    // looks at it after a frame.
    return std::make_shared<AudioClip>(44100, 1, std::vector<std::int16_t>(44100, 1000));
}

class ToggleFeedbackTest : public SceneFixture {
protected:
    // The scene is not loaded here: the tests do that themselves, so that one of them can set the
    // toggle before anything starts.
    void SetUp() override {
        GameObject& audio = scene.CreateGameObject("SoundManager");
        sound = &audio.AddComponent<SoundManager>();
        click = &scene.CreateGameObject("BtnClick", &audio.transform()).AddComponent<AudioSource>();
        click->clip = Click();
        sound->btnClick = click;
        GameObject& go = scene.CreateGameObject("VibrationButton");
        toggle = &go.AddComponent<Toggle>();
        toggleSound = &go.AddComponent<ToggleButtonSound>();
        toggleSound->soundManager = sound;
        image = &go.AddComponent<UiImage>();
        sprites = &go.AddComponent<ToggleButtonSpriteChanger>();
        sprites->target = image;
        sprites->onState = Texture::Solid(Color::White());
        sprites->offState = Texture::Solid(Color::Black());
    }

    SoundManager* sound = nullptr;
    AudioSource* click = nullptr;
    Toggle* toggle = nullptr;
    ToggleButtonSound* toggleSound = nullptr;
    UiImage* image = nullptr;
    ToggleButtonSpriteChanger* sprites = nullptr;
};

TEST_F(ToggleFeedbackTest, FirstChangeIsSilentLaterOnesClickAtTheEndOfTheFrame) {
    scene.Load();
    Step();
    // Without this exception a player whose setting is stored as on would hear a click at each
    // start.
    toggle->SetIsOn(true);  // the stored state arriving at start-up
    Step();
    EXPECT_FALSE(click->isPlaying()) << "the first change after start-up is silent";

    toggle->SetIsOn(false);
    // The change only marks the click as due. The source is checked before and after the Step to
    // pin down that the sound starts within the frame and not in the setter.
    EXPECT_FALSE(click->isPlaying()) << "not at once: at the end of the frame";
    Step();
    EXPECT_TRUE(click->isPlaying());
}

TEST_F(ToggleFeedbackTest, PictureFollowsTheToggleFromTheFirstFrame) {
    // Set before loading, so no change after the start announces the state; the picture has to be
    // right by the first frame all the same.
    toggle->SetIsOn(true);
    scene.Load();
    Step();
    EXPECT_EQ(image->sprite, sprites->onState) << "the current state is shown at start";
    // The picture follows within the call, with no frame in between, unlike the click.
    toggle->SetIsOn(false);
    EXPECT_EQ(image->sprite, sprites->offState);
    toggle->SetIsOn(true);
    EXPECT_EQ(image->sprite, sprites->onState);
}

// ---------------------------------------------------------------------------------------
// Loading circles

float TurnedDegrees(const GameObject& go) {
    const Quaternion q = go.transform().localRotation;
    return glm::degrees(2.0f * std::atan2(q.z, q.w));
}

class LoadingCircleTest : public SceneFixture {};

TEST_F(LoadingCircleTest, GameTimeCircleStopsWhenPausedTheVideoOneKeepsTurning) {
    struct Case {
        const char* name;
        bool video;
        float timeScale;
        float degreesAfter10Frames;
    };
    // With frames of 1/60 s the game time circle turns 200 * 10 / 60, about 33.3 degrees, and a
    // quarter of that, about 8.3, in slow motion. The video circle is expected at the same 32
    // degrees whatever the time scale.
    const Case cases[] = {
        {"game time", false, 1.0f, 200.0f * 10.0f * STEP},
        {"game time, paused", false, 0.0f, 0.0f},
        {"game time, slow motion", false, 0.25f, 200.0f * 10.0f * STEP * 0.25f},
        {"video, running", true, 1.0f, 32.0f},
        {"video, paused", true, 0.0f, 32.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a scene of its own, so neither the angle nor the time scale carries over
        // from the case before.
        Scene s;
        GameObject& go = s.CreateGameObject("Loading");
        go.AddComponent<RectTransform>();
        if (c.video) {
            go.AddComponent<VideoLoadingCircle>();
        } else {
            go.AddComponent<LoadingCircle>();
        }
        s.Load();
        s.time.timeScale = c.timeScale;
        for (int i = 0; i < 10; ++i) s.Step(STEP);
        EXPECT_NEAR(TurnedDegrees(go), c.degreesAfter10Frames, 1e-2f);
    }
}

// ---------------------------------------------------------------------------------------
// TextGroupUpdater

class TextGroupUpdaterTest : public SceneFixture {
protected:
    // The meshes and the flag are set before loading, because Start reads them to make the fade.
    void Build(bool animate) {
        GameObject& go = scene.CreateGameObject("Number");
        text = &go.AddComponent<TextGroupUpdater>();
        text->mainTextMesh = main = &scene.CreateGameObject("Main", &go.transform()).AddComponent<TextMesh>();
        text->shadowTextMesh = shadow = &scene.CreateGameObject("Shadow", &go.transform()).AddComponent<TextMesh>();
        // The two alphas differ, so a test can tell whether a call wrote to one mesh or to both.
        main->color = {1.0f, 0.5f, 0.0f, 0.8f};
        shadow->color = {0.0f, 0.0f, 0.0f, 0.4f};
        text->shouldAnimateAlpha = animate;
        scene.Load();
    }

    TextGroupUpdater* text = nullptr;
    TextMesh* main = nullptr;
    TextMesh* shadow = nullptr;
};

TEST_F(TextGroupUpdaterTest, TextGoesToBothColourToTheMainAlphaToBoth) {
    Build(false);
    text->SetText("+12");
    EXPECT_EQ(main->text, "+12");
    EXPECT_EQ(shadow->text, "+12");
    EXPECT_EQ(text->GetText(), "+12");
    text->SetNumber(-7);
    EXPECT_EQ(text->GetText(), "-7");
    EXPECT_EQ(shadow->text, "-7");

    // SetColor replaces the main colour including its alpha, so it also undoes an earlier SetAlpha
    // on that mesh.
    text->SetColor({0.2f, 0.3f, 0.4f, 1.0f});
    EXPECT_EQ(main->color, (Color{0.2f, 0.3f, 0.4f, 1.0f}));
    EXPECT_EQ(shadow->color, (Color{0.0f, 0.0f, 0.0f, 0.4f})) << "the shadow keeps its colour";

    // The alpha is set and not multiplied: the shadow goes from 0.4 to 0.25, not to 0.1.
    text->SetAlpha(0.25f);
    EXPECT_EQ(main->color, (Color{0.2f, 0.3f, 0.4f, 0.25f}));
    EXPECT_EQ(shadow->color, (Color{0.0f, 0.0f, 0.0f, 0.25f}));

    Step(60);
    EXPECT_FLOAT_EQ(main->color.a, 0.25f) << "no fade unless asked for";
}

TEST_F(TextGroupUpdaterTest, WithoutMeshesNothingBreaks) {
    GameObject& go = scene.CreateGameObject("Bare");
    auto& bare = go.AddComponent<TextGroupUpdater>();
    // Asking for the fade here makes the frames below run it with no mesh to write to.
    bare.shouldAnimateAlpha = true;
    scene.Load();
    bare.SetText("3");
    bare.SetColor(Color::Red());
    bare.SetAlpha(0.5f);
    EXPECT_EQ(bare.GetText(), "");
    Step(5);
}

TEST_F(TextGroupUpdaterTest, FadesOutOverOneSecondOfGameTimeWithSineEaseIn) {
    Build(true);
    Step();  // Start makes the tween; it moves from the next frame
    const float a0 = main->color.a;
    // Fatal on failure, because the values expected below are fractions of this starting alpha.
    ASSERT_FLOAT_EQ(a0, 0.8f);

    scene.time.timeScale = 0.0f;
    // These paused frames must not count towards the second, so the fade is still at its beginning
    // when time runs again.
    Step(30);
    EXPECT_FLOAT_EQ(main->color.a, a0) << "game time: still while paused";
    scene.time.timeScale = 1.0f;

    Step(30);
    // Half way, sine ease-in has covered 1 - cos(45°), about 0.293, so the alpha should be near
    // 0.8 * 0.707 = 0.566. One frame moves it by about 0.015 there, which the tolerance of 0.02
    // covers.
    const float inSineHalf = 1.0f - std::cos(0.5f * 3.14159265f / 2.0f);
    EXPECT_NEAR(main->color.a, a0 * (1.0f - inSineHalf), 0.02f);
    // The shadow began at 0.4 yet is expected at the main mesh's alpha, so the fade writes one
    // value to both and does not scale each from its own start.
    EXPECT_NEAR(shadow->color.a, main->color.a, EPS) << "both fade together";
    EXPECT_EQ(main->color.r, 1.0f) << "the colours stay";
    EXPECT_EQ(shadow->color.r, 0.0f);

    // With the 30 frames before, this makes 61, one more than a second holds at 1/60 s, so
    // rounding in the summed steps cannot leave the fade just short of zero.
    Step(31);
    EXPECT_FLOAT_EQ(main->color.a, 0.0f);
    EXPECT_FLOAT_EQ(shadow->color.a, 0.0f);
}

}  // namespace
