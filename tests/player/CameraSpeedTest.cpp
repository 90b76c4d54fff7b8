/*
 * Checks how fast a camera holder climbs after the player's head, how it tilts, and the spring
 * function used for catching up. The fixture builds a small scene with a player and a holder that
 * carries the camera, and Load() starts it with the head behind the holder. Tests then set the gap
 * or the lane-change flag, step whole frames and compare the distance the holder moved with a
 * speed worked out by hand. Speed curves are replaced before Load(), while the head, the flag and
 * the time scale change between frames. The SmoothDamp tests need no scene and call the static
 * function directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/FloatCurve.h"
#include "platform/GameObject.h"
#include "platform/render/Camera.h"
#include "player/CameraMovement.h"
#include "player/CameraSpeed.h"
#include "player/PlayerController.h"
#include "player/PlayerSpeed.h"
#include "support/AllocationCounter.h"
#include "support/SceneFixture.h"

namespace {

// Runs the head straight at its cruising speed, as the controller does between lane changes.
class HeadCruiser : public Component {
public:
    // Off by default, so the head stands still unless a test places it by hand or turns this on.
    bool cruising = false;
    void Update() override {
        if (!cruising) return;
        auto* speed = gameObject().GetComponent<PlayerSpeed>();
        // Has to run before GetSpeed() so that the move uses this frame's speed. At 3 units/s the
        // head climbs 3 / 60 = 0.05 units a frame.
        speed->CalculateSpeed();
        Transform& t = transform();
        t.SetPosition(t.position() + Vector3(0.0f, speed->GetSpeed() * scene().time.deltaTime, 0.0f));
    }
};

// h = 15, kill time 5: the pursuit term is 3 units/s times the factor; the head cruises at 3.
class CameraSpeedTest : public SceneFixture {
protected:
    // Must equal the speed PlayerSpeed has after ResetSpeed(). The fixture never sets that speed,
    // so a change there shifts the expected values here.
    static constexpr float HEAD_SPEED = 3.0f;
    static constexpr float HALF_HEIGHT = 15.0f;
    static constexpr float KILL_TIME = 5.0f;
    // 3 + 15 / 5 = 6 units/s, so a cruising head loses 3 units every second.
    static constexpr float PURSUIT = HEAD_SPEED + HALF_HEIGHT / KILL_TIME;  // factor 1

    void SetUp() override {
        GameObject& player = scene.CreateGameObject("Player");
        player.tag = "Player";
        controller = &player.AddComponent<PlayerController>();
        controller->SetEnabled(false);  // only its lane-change flag is wanted
        playerSpeed = &player.AddComponent<PlayerSpeed>();
        // Without acceleration the head speed stays at HEAD_SPEED however long a test runs, so
        // expected speeds can be constants.
        playerSpeed->defaultAcceleration = 0.0f;
        cruiser = &player.AddComponent<HeadCruiser>();

        GameObject& holder = scene.CreateGameObject("CameraHolder");
        cameraSpeed = &holder.AddComponent<CameraSpeed>();
        cameraSpeed->player = &player;
        // Both factors are a constant 1, which keeps the pursuit speed independent of lag and lane
        // changes until a test swaps in a sloped curve.
        cameraSpeed->speedCurveWhenPlayerIsToLose = FloatCurve::Constant(1.0f);
        cameraSpeed->speedCurveWhenPlayerPassesBlocks = FloatCurve::Constant(1.0f);
        cameraSpeed->_playerTransitionDuration = 0.5f;
        cameraSpeed->cameraMaxSpeed = 12.0f;
        cameraSpeed->SetCameraKillTime(KILL_TIME);
        // Starting at the pursuit speed lets the very first frame read 6, with nothing to ease in.
        cameraSpeed->InitialSpeed(PURSUIT);
        movement = &holder.AddComponent<CameraMovement>();
        movement->rotationAngle = 5.0f;

        GameObject& cam = scene.CreateGameObject("Main Camera", &holder.transform());
        cam.tag = "MainCamera";
        // Half of the 90 degree view is 45 degrees, whose tangent is 1, so the half height equals
        // the distance to z = 0, here 15.
        cam.transform().localPosition = Vector3(0.0f, 0.0f, -HALF_HEIGHT);
        cam.AddComponent<Camera>().fieldOfView = 90.0f;  // h = -z
    }

    // Two units behind is a neutral start: the head is not ahead, so no catch-up begins, and it is
    // still well inside the view.
    void Load() {
        scene.Load();
        playerSpeed->ResetSpeed();
        SetHeadY(HolderY() - 2.0f);
    }

    Transform& Holder() { return cameraSpeed->transform(); }
    float HolderY() { return Holder().position().y; }
    float HeadY() { return controller->transform().position().y; }
    void SetHeadY(float y) { controller->transform().SetPosition(Vector3(-2.0f, y, 0.0f)); }

    // One frame; returns the holder's speed in it.
    float Frame() {
        const float before = HolderY();
        Step();
        // Dividing by the fixed STEP instead of the scene's delta time gives a plain 0 for a
        // paused frame.
        return (HolderY() - before) / STEP;
    }
    // Frames with the head held `lead` units from the holder; returns the speeds.
    std::vector<float> Pinned(float lead, int frames) {
        std::vector<float> speeds;
        for (int i = 0; i < frames; ++i) {
            // The head is put back before each frame, so the gap does not shrink as the holder
            // closes in and a catch-up lasts as long as asked.
            SetHeadY(HolderY() + lead);
            speeds.push_back(Frame());
        }
        return speeds;
    }

    PlayerController* controller = nullptr;
    PlayerSpeed* playerSpeed = nullptr;
    HeadCruiser* cruiser = nullptr;
    CameraSpeed* cameraSpeed = nullptr;
    CameraMovement* movement = nullptr;
};

TEST_F(CameraSpeedTest, HalfHeightFollowsTheMainCamerasWorldDepth) {
    Load();
    EXPECT_NEAR(cameraSpeed->CameraHalfHeight(), HALF_HEIGHT, 1e-4f);
    Holder().SetPosition(Vector3(0.0f, 0.0f, -5.0f));
    // The camera's world z is now -5 - 15 = -20, so the half height must read 20; its local z
    // alone would still give 15.
    EXPECT_NEAR(cameraSpeed->CameraHalfHeight(), HALF_HEIGHT + 5.0f, 1e-4f);
    EXPECT_FLOAT_EQ(movement->GetDefaultSpeed(), PURSUIT);
}

TEST_F(CameraSpeedTest, CruisingHeadFallsBackAndDropsOutOfTheViewAfterAboutFourSeconds) {
    Load();
    SetHeadY(HolderY() - 3.0f);
    cruiser->cruising = true;
    EXPECT_NEAR(Frame(), PURSUIT, 1e-3f);

    // One frame has already run, so this completes the first 60.
    StepFor(1.0f - STEP);
    EXPECT_NEAR(HolderY() - HeadY(), 3.0f + 3.0f, 0.01f) << "gains 3 units per second";

    // The head's lower edge of the view: Y - h - 1.
    int frames = 60;
    // The limit of 600 ends the loop if the head never falls out of view; the check below then
    // fails instead of the test hanging.
    while (HeadY() >= HolderY() - HALF_HEIGHT - 1.0f && frames < 600) {
        Step();
        ++frames;
    }
    // The lag grows from 3 to 15 + 1 = 16 at 3 units/s, which takes 13 / 3 = 4.33 s or about 260
    // frames.
    EXPECT_NEAR(frames * STEP, 13.0f / 3.0f, 2 * STEP);
}

TEST_F(CameraSpeedTest, LagFactorReadsHowFarBehindTheHeadIsInHalfHeights) {
    cameraSpeed->speedCurveWhenPlayerIsToLose = FloatCurve::Linear(0.0f, 1.0f, 1.0f, 2.0f);
    Load();
    struct Case {
        float lag;
        float factor;
    };
    // A lag of 7.5 is half a half height, which the curve maps to 1.5, so the speed is 3 + 3 * 1.5
    // = 7.5. In the last case the head is 0.5 ahead: too little for a catch-up, and the factor
    // stays at 1.
    for (const Case c : {Case{0.0f, 1.0f}, Case{7.5f, 1.5f}, Case{15.0f, 2.0f}, Case{-0.5f, 1.0f}}) {
        SetHeadY(HolderY() - c.lag);
        // The head does not move by itself here, yet its 3 units/s still count: they come from
        // PlayerSpeed and not from the distance covered.
        EXPECT_NEAR(Frame(), HEAD_SPEED + 3.0f * c.factor, 1e-3f) << "lag " << c.lag;
    }
}

struct OffsetCase {
    float ahead;
    bool catchUp;
};

class CameraOffsetTest : public CameraSpeedTest, public ::testing::WithParamInterface<OffsetCase> {};

// The threshold is inclusive: 0.99 ahead keeps the pursuit speed, 1.0 already starts a catch-up.
TEST_P(CameraOffsetTest, HeadMustBeAheadByTheOffsetForACatchUp) {
    Load();
    Step(5);
    SetHeadY(HolderY() + GetParam().ahead);
    const float speed = Frame();
    if (GetParam().catchUp) {
        EXPECT_GT(speed, PURSUIT + 0.1f);
    } else {
        EXPECT_NEAR(speed, PURSUIT, 1e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P(Offsets, CameraOffsetTest,
                         ::testing::Values(OffsetCase{0.5f, false}, OffsetCase{0.99f, false}, OffsetCase{1.0f, true},
                                           OffsetCase{3.0f, true}));

TEST_F(CameraSpeedTest, PausedFramesKeepTheLastSpeedAndLeaveTheHolderStill) {
    Load();
    const std::vector<float> speeds = Pinned(10.0f, 20);  // a catch-up: the speed changes every frame
    const float last = speeds.back();
    const float y = HolderY();

    scene.time.timeScale = 0.0f;
    Pinned(10.0f, 10);
    EXPECT_FLOAT_EQ(HolderY(), y);
    // The stored speed must survive frames in which the holder moves by 0, or the catch-up would
    // start over after the pause.
    EXPECT_FLOAT_EQ(cameraSpeed->GetCurrentSpeed(), last);

    scene.time.timeScale = 1.0f;
    const float resumed = Pinned(10.0f, 1).front();
    EXPECT_NEAR(resumed, last, 0.2f) << "the catch-up goes on from the speed it had";
}

TEST_F(CameraSpeedTest, AutoBreakerClosesATenthOfTheGapAndNeverGoesBack) {
    Load();
    EXPECT_NEAR(Frame(), PURSUIT, 1e-3f);
    cameraSpeed->SetAutoBreakerEnabled(true);

    // Behind: the holder keeps its last stored speed.
    for (int i = 0; i < 30; ++i) EXPECT_NEAR(Frame(), PURSUIT, 1e-3f);

    SetHeadY(HolderY() + 5.0f);
    // A tenth of the 5 unit gap is 0.5, which leaves 4.5 and so 0.45 for the next frame. That
    // first step equals 30 units/s, so cameraMaxSpeed does not limit this mode.
    EXPECT_NEAR(Frame() * STEP, 0.5f, 1e-4f);
    EXPECT_NEAR(Frame() * STEP, 0.45f, 1e-4f);

    SetHeadY(HolderY() - 1.0f);
    // With the head behind there is no gap to close, so the last step of 0.45 repeats instead of
    // turning negative.
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(Frame() * STEP, 0.45f, 1e-4f);

    cameraSpeed->SetAutoBreakerEnabled(false);
    // Pursuit is back within a single frame, from 27 units/s to 6, without the easing that follows
    // a catch-up.
    EXPECT_NEAR(Frame(), PURSUIT, 1e-3f);
}

struct CapCase {
    const char* name;
    bool inLaneChange;
    float cap;
};

class CameraCatchUpTest : public CameraSpeedTest, public ::testing::WithParamInterface<CapCase> {};

TEST_P(CameraCatchUpTest, CatchUpIsCappedThenEasesBackToPursuit) {
    Load();
    // The flag selects the cap. The 12 is cameraMaxSpeed from SetUp(); the 40 is not set by the
    // fixture, so it has to match CameraSpeed's own limit.
    controller->isTransitionStarted = GetParam().inLaneChange;
    const std::vector<float> speeds = Pinned(100.0f, 600);
    float top = 0.0f;
    for (float s : speeds) top = std::fmax(top, s);
    // The speed, not the spring's own velocity, is fed back: it levels off a little below the cap.
    EXPECT_LE(top, GetParam().cap);
    EXPECT_GT(speeds.back(), GetParam().cap * 0.95f);

    // The head drops behind: 90 % of the previous speed and 10 % of the pursuit speed.
    controller->isTransitionStarted = false;
    SetHeadY(HolderY() - 2.0f);
    float expected = speeds.back();
    for (int i = 0; i < 5; ++i) {
        // The excess over pursuit shrinks by a tenth each frame: a speed of 40 would go to 6 + 34
        // * 0.9 = 36.6.
        expected = PURSUIT + (expected - PURSUIT) * 0.9f;
        EXPECT_NEAR(Frame(), expected, 1e-3f) << "frame " << i;
    }
    // Another 180 frames multiply the excess by 0.9 to the power of 180, which leaves far less
    // than the tolerance.
    StepFor(3.0f);
    EXPECT_NEAR(Frame(), PURSUIT, 1e-3f);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Caps, CameraCatchUpTest,
                         ::testing::Values(CapCase{"LaneChange", true, 40.0f}, CapCase{"Straight", false, 12.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

class CameraWindowTest : public CameraSpeedTest {
protected:
    void SetUp() override {
        CameraSpeedTest::SetUp();
        // Window factor = elapsed fraction; lag factor 2, so a closed window reads 9.
        cameraSpeed->speedCurveWhenPlayerPassesBlocks = FloatCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
        cameraSpeed->speedCurveWhenPlayerIsToLose = FloatCurve::Constant(2.0f);
    }
    // Each frame adds 3 / 30 = 0.1 units/s: frame 1 reads 3.1, frame 12 reads 4.2 and frame 29
    // reads 5.9. CLOSED is 9, so an open window cannot be mistaken for a closed one.
    static float WindowSpeed(int framesSinceOpen) { return HEAD_SPEED + 3.0f * (framesSinceOpen * STEP / 0.5f); }
    static constexpr float CLOSED = HEAD_SPEED + 3.0f * 2.0f;
};

TEST_F(CameraWindowTest, ChainOfLaneChangesCountsFromTheFirst) {
    Load();
    EXPECT_NEAR(Frame(), CLOSED, 1e-3f);

    // On 12 frames, off 6, on 6, off: one window of 0.5 s from the first start.
    const bool pattern[] = {true, false, true, false};
    // 29 frames in all, one short of the 30 that fill the window. The second start falls on frame
    // 19, where a reopened window would read 3.1 instead of 4.9.
    const int lengths[] = {12, 6, 6, 5};
    int open = 0;
    for (int part = 0; part < 4; ++part) {
        controller->isTransitionStarted = pattern[part];
        for (int i = 0; i < lengths[part]; ++i) {
            ++open;
            EXPECT_NEAR(Frame(), WindowSpeed(open), 1e-3f) << "frame " << open;
        }
    }
    // Stepped without a check, because the summed frame times may land on either side of 0.5.
    Step();  // frame 30: 0.5 s, at the edge
    EXPECT_NEAR(Frame(), CLOSED, 1e-3f) << "closed after 0.5 s";

    controller->isTransitionStarted = true;
    EXPECT_NEAR(Frame(), WindowSpeed(1), 1e-3f) << "a new change opens a new window";
}

TEST_F(CameraWindowTest, LongLaneChangeClosesTheWindowAndTheNextStraightFrameResetsIt) {
    Load();
    controller->isTransitionStarted = true;
    for (int i = 1; i <= 29; ++i) EXPECT_NEAR(Frame(), WindowSpeed(i), 1e-3f);
    Step();
    for (int i = 0; i < 30; ++i) EXPECT_NEAR(Frame(), CLOSED, 1e-3f);

    // A change that follows at once, with no straight frame between, keeps the window shut.
    EXPECT_NEAR(Frame(), CLOSED, 1e-3f);

    // One frame without the flag is enough to reset the window. That frame itself still reads the
    // closed speed; only the next start counts from 1.
    controller->isTransitionStarted = false;
    EXPECT_NEAR(Frame(), CLOSED, 1e-3f);
    controller->isTransitionStarted = true;
    EXPECT_NEAR(Frame(), WindowSpeed(1), 1e-3f);
}

struct DampCase {
    float current, target, velocity, smoothTime, dt;
};

TEST(CameraSmoothDampTest, OneStepAgreesWithTheCriticallyDampedClosedForm) {
    for (const DampCase c : {DampCase{0.0f, 10.0f, 0.0f, 1.0f, 1.0f / 60.0f}, DampCase{0.0f, 10.0f, 2.0f, 0.5f, 1.0f / 60.0f},
                             DampCase{5.0f, -3.0f, -1.0f, 0.4f, 1.0f / 60.0f}, DampCase{2.0f, 40.0f, 6.0f, 1.0f, 1.0f / 30.0f}}) {
        // Exact solution of a critically damped spring with rate w = 2 / smoothTime, starting at
        // offset d. It has no speed cap, so the call below passes one that is far too high to
        // matter.
        const double w = 2.0 / c.smoothTime;
        const double d = c.current - c.target;
        const double decay = std::exp(-w * c.dt);
        const double exactOut = c.target + (d + (c.velocity + w * d) * c.dt) * decay;
        const double exactVelocity = (c.velocity - w * (c.velocity + w * d) * c.dt) * decay;

        float velocity = c.velocity;
        const float out = CameraSpeed::SmoothDamp(c.current, c.target, velocity, c.smoothTime, 1000.0f, c.dt);
        // The polynomial stands in for exp(-x) and is off by about 0.02 x^2 of it.
        const double x = w * c.dt;
        // For the first case x = 2 / 60 = 0.033, which allows an error of about 0.00035 on a gap
        // of 10.
        const double tolerance = 0.03 * x * x * (std::fabs(d) + (std::fabs(c.velocity) + w * std::fabs(d)) * c.dt) + 1e-5;
        EXPECT_NEAR(out, exactOut, tolerance) << c.current << " -> " << c.target;
        EXPECT_NEAR(velocity, exactVelocity, tolerance * w + 1e-4) << c.current << " -> " << c.target;
    }
}

TEST(CameraSmoothDampTest, ReachingOrPassingTheTargetStopsThereWithZeroVelocity) {
    struct Case {
        float current, target, velocity;
        float out, outVelocity;
    };
    // In the first case a free spring would land near 8.2, far beyond the target of 1. The second
    // mirrors it downwards, and the third starts on its target at rest.
    for (const Case c : {Case{0.0f, 1.0f, 100.0f, 1.0f, 0.0f}, Case{1.0f, 0.0f, -100.0f, 0.0f, 0.0f},
                         Case{2.0f, 2.0f, 0.0f, 2.0f, 0.0f}}) {
        float velocity = c.velocity;
        EXPECT_FLOAT_EQ(CameraSpeed::SmoothDamp(c.current, c.target, velocity, 1.0f, 1000.0f, 0.1f), c.out);
        EXPECT_FLOAT_EQ(velocity, c.outVelocity);
    }

    // Short of the target the spring keeps its velocity, and settles without overshoot.
    float current = 0.0f, velocity = 0.0f;
    for (int i = 0; i < 600; ++i) {
        // The velocity is passed by reference and carries the spring's state from one call to the
        // next, so it must not be reset inside the loop.
        current = CameraSpeed::SmoothDamp(current, 10.0f, velocity, 1.0f, 1000.0f, 1.0f / 60.0f);
        ASSERT_LE(current, 10.0f);
        if (i == 0) {
            EXPECT_GT(velocity, 0.0f);
        }
    }
    EXPECT_NEAR(current, 10.0f, 1e-3f);
}

TEST(CameraSmoothDampTest, FarTargetIsApproachedAtTheCap) {
    float current = 0.0f, velocity = 0.0f, top = 0.0f;
    for (int i = 0; i < 600; ++i) {
        const float next = CameraSpeed::SmoothDamp(current, 1e5f, velocity, 1.0f, 12.0f, 1.0f / 60.0f);
        top = std::fmax(top, (next - current) * 60.0f);
        current = next;
    }
    EXPECT_LE(top, 12.0f);
    // Here the spring's own velocity is fed back, so it comes within 1 % of the cap.
    EXPECT_NEAR(velocity, 12.0f, 0.12f);
}

TEST_F(CameraSpeedTest, TiltGoesToTheLastStartedSideAndLeavesOtherTweensAlone) {
    Load();
    cruiser->cruising = true;
    // Has to outlast the test: the steps below add up to about 1.65 s of its 2 s, so longer waits
    // would end it and fail the IsActive() check.
    Tween scale = scene.tweens.DoScale(Holder(), 2.0f, 2.0f);

    movement->RotateCameraLeft();
    Step(6);
    const float partway = Holder().eulerAngles().z;
    EXPECT_GT(partway, 0.5f);
    EXPECT_LT(partway, 5.0f);
    StepFor(0.6f);
    // DeltaAngle gives a signed difference, so a tilt to the right compares as -5 even if the
    // angle is reported as 355.
    EXPECT_NEAR(math::DeltaAngle(0.0f, Holder().eulerAngles().z), 5.0f, 1e-3f);

    // Each call interrupts a tilt that is still running, so the last one has to start from a
    // partial angle and still end at exactly -5.
    movement->RotateCameraRight();
    Step(10);
    movement->RotateCameraLeft();
    Step(5);
    movement->RotateCameraRight();
    StepFor(0.7f);
    EXPECT_NEAR(math::DeltaAngle(0.0f, Holder().eulerAngles().z), -5.0f, 1e-3f);

    EXPECT_TRUE(scale.IsActive()) << "a tilt kills only the previous tilt";
    EXPECT_NEAR(Holder().position().x, 0.0f, 1e-5f) << "the tilted holder still climbs straight up";
    EXPECT_GT(HolderY(), 5.0f);
}

TEST_F(CameraSpeedTest, SteadyFramesDoNotAllocate) {
    Load();
    cruiser->cruising = true;
    // Both the catch-up and the easing afterwards run once before counting starts, so one-time
    // allocations are not counted.
    Pinned(10.0f, 10);
    Step(10);
    AllocationCounter counter;
    for (int i = 0; i < 60; ++i) {
        // Pinned() is not used here, because the vector it returns would itself allocate.
        SetHeadY(HolderY() + 10.0f);
        Step();
    }
    controller->isTransitionStarted = true;
    Step(60);
    EXPECT_EQ(counter.count(), 0);
}

}  // namespace
