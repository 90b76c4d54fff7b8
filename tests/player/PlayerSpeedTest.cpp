/*
 * Pins down how PlayerSpeed turns cruising time, lane changes and combo into a speed, in a scene
 * stepped frame by frame. Every test calls Load to begin at speed 3 with no cruising time behind
 * it, then lets time pass with Step or StepFor. Two values are told apart: GetDefaultSpeed follows
 * the cruising time, while GetSpeed returns the stored speed. RunSlide plays a whole lane change,
 * the inertia phase and then the slide, and returns measurements that the tests compare with
 * hand-worked rates and durations.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/GameObject.h"
#include "player/PlayerController.h"
#include "player/PlayerSpeed.h"
#include "support/SceneFixture.h"
#include "track/BlockParticleManager.h"

namespace {

// Stands in for the block line's combo; a negative combo asks the real lookup.
class ComboPlayerSpeed : public PlayerSpeed {
public:
    int combo = -1;

protected:
    // Zero counts as a forced combo; a value below zero falls through to the base class lookup.
    int ComboCount() const override { return combo >= 0 ? combo : PlayerSpeed::ComboCount(); }
};

class PlayerSpeedTest : public SceneFixture {
protected:
    void SetUp() override {
        GameObject& player = scene.CreateGameObject("Player");
        player.tag = "Player";
        // Only its lane-change flag is wanted; its own hooks stay off.
        controller = &player.AddComponent<PlayerController>();
        // Disabled, the controller still carries isTransitionStarted, which a test can flip by
        // hand without lane-change logic overwriting it.
        controller->SetEnabled(false);
        speed = &player.AddComponent<ComboPlayerSpeed>();
    }

    // Brings the speed to a common start. The two resets come after the first step so that its
    // frame of cruising is discarded. Fields such as combo or decelerationDuration are set before
    // this call.
    void Load() {
        scene.Load();
        Step();  // Start, then one frame of cruising
        speed->ResetAcceleration();
        speed->ResetSpeed();
    }

    // Measurements of one lane change. framesTo and framesToEnd keep -1 when the mark or the end
    // is not reached within maxFrames.
    struct Slide {
        int inertiaFrames = 0;     // frames that ended with the inertia phase still on
        int framesTo = -1;         // first frame (counted from the start) at or past `mark`
        int framesToEnd = -1;      // frame in which the slide ended
        float rate = 0.0f;         // speed change per second in the slide's second frame
        float endSpeed = 0.0f;
    };

    // A lane change ends at curveSpeed; steps until both phases are over (or maxFrames).
    Slide RunSlide(float curveSpeed, float mark, int maxFrames = 600) {
        Slide s;
        speed->StartSpeedWithInertia(curveSpeed);
        // The mark's side of the start speed decides the comparison: from 6 to a mark of 4 the
        // first v <= 4 counts, from 2 to a mark of 3 the first v >= 3.
        const bool falling = mark < curveSpeed;
        float previous = speed->GetSpeed();
        for (int frame = 1; frame <= maxFrames; ++frame) {
            Step();
            const float v = speed->GetSpeed();
            if (speed->_isSpeedWithInertiaStarted) ++s.inertiaFrames;
            if (s.framesTo < 0 && (falling ? v <= mark : v >= mark)) s.framesTo = frame;
            // While inertia lasts, inertiaFrames equals frame, so this cannot match too early.
            // With one inertia frame, frame 2 ends the phase and frame 3 is measured, a frame that
            // lies wholly within the slide.
            if (frame == s.inertiaFrames + 2) s.rate = (v - previous) / STEP;
            previous = v;
            // Both flags must be off: inertia hands over to the slide, so one flag dropping does
            // not mean the lane change is over.
            if (!speed->_isSpeedWithInertiaStarted && !speed->_isSpeedDecelerarionStarted) {
                s.framesToEnd = frame;
                break;
            }
        }
        s.endSpeed = speed->GetSpeed();
        return s;
    }

    // Rounds instead of truncating: 0.3333 s at 60 frames per second is 19.998 frames, which must
    // become 20 and not 19.
    static int Frames(float seconds) { return static_cast<int>(std::lround(seconds / STEP)); }

    PlayerController* controller = nullptr;
    ComboPlayerSpeed* speed = nullptr;
};

TEST_F(PlayerSpeedTest, CruisingSpeedGrowsWithCruisingTimeUpToTheCap) {
    Load();
    speed->CalculateSpeed();
    EXPECT_NEAR(speed->GetSpeed(), 3.0f, 1e-4f);

    // The default acceleration works out at 0.01 per second, so 100 s lift the default speed from
    // 3 to 4.
    StepFor(100.0f);
    EXPECT_NEAR(speed->GetDefaultSpeed(), 4.0f, 1e-2f);
    EXPECT_NEAR(speed->GetSpeed(), 3.0f, 1e-4f) << "only CalculateSpeed stores the cruising speed";
    speed->CalculateSpeed();
    EXPECT_NEAR(speed->GetSpeed(), 4.0f, 1e-2f);

    StepFor(100.0f);
    EXPECT_NEAR(speed->GetDefaultSpeed(), 5.0f, 1e-2f);
    // After 250 s the uncapped value would be 3 + 2.5 = 5.5, so an exact 5 proves the cap.
    StepFor(50.0f);
    EXPECT_FLOAT_EQ(speed->GetDefaultSpeed(), 5.0f);
}

TEST_F(PlayerSpeedTest, CruisingTimeStandsStillDuringLaneChangesAndSlides) {
    Load();
    speed->SetAcceleration(1.0f);
    StepFor(1.0f);
    const float cruising = speed->GetDefaultSpeed();
    EXPECT_NEAR(cruising, 4.0f, 1e-3f);

    // The flag alone must stop the clock: at acceleration 1, a second that still counted would
    // show as 5 instead of 4.
    controller->isTransitionStarted = true;
    StepFor(1.0f);
    EXPECT_FLOAT_EQ(speed->GetDefaultSpeed(), cruising);

    // Inertia and slide, with the head already off the curve.
    controller->isTransitionStarted = false;
    // The slide runs from 8 down to 3. A mark of 0 lies below that end and is not reached, as just
    // the end frame matters here.
    const Slide slide = RunSlide(8.0f, 0.0f);
    ASSERT_GT(slide.framesToEnd, 0);
    EXPECT_FLOAT_EQ(speed->GetDefaultSpeed(), cruising);

    // The clock resumes with the first frame after the slide and adds one STEP at acceleration 1.
    Step();
    EXPECT_NEAR(speed->GetDefaultSpeed(), cruising + STEP, 1e-4f);

    speed->SetDefaultAcceleration(2.0f);
    EXPECT_NEAR(speed->GetDefaultSpeed(), 3.0f, 1e-6f) << "a new default restarts the cruising time";
    StepFor(0.5f);
    EXPECT_NEAR(speed->GetDefaultSpeed(), 3.5f, 1e-3f) << "but keeps the acceleration in force";
}

// The cruising speed sets the rate, (4 - 6) / 0.3 = -6.67 per second, but initialSpeed is where
// the slide stops. Falling from 6 to 3 at that rate takes 3 / 6.67 = 0.45 s.
TEST_F(PlayerSpeedTest, CurveSpeedIsHeldThenSlidesPastTheCruisingSpeedDownToInitialSpeed) {
    Load();
    StepFor(100.0f);
    ASSERT_NEAR(speed->GetDefaultSpeed(), 4.0f, 1e-2f);

    const Slide s = RunSlide(6.0f, 4.0f);
    // 0.033 s of inertia: the second frame (0.0333 s) ends it and starts the slide.
    EXPECT_EQ(s.inertiaFrames, 1);
    EXPECT_NEAR(s.rate, (4.0f - 6.0f) / 0.3f, 0.05f);
    EXPECT_NEAR(s.framesTo, Frames(0.0333f + 0.3f), 1) << "passes the cruising speed 4 after 0.3 s";
    EXPECT_NEAR(s.framesToEnd, Frames(0.0333f + 0.45f), 1) << "keeps falling down to 3";
    EXPECT_FLOAT_EQ(s.endSpeed, 3.0f);

    speed->CalculateSpeed();  // the head's next straight frame
    EXPECT_NEAR(speed->GetSpeed(), 4.0f, 1e-2f);
}

// The rate is again aimed at the cruising speed, (4 - 2) / 0.3 = 6.67 per second, so the rise from
// 2 stops at 3 after 0.15 s.
TEST_F(PlayerSpeedTest, SlowCurveSpeedRisesOnlyUpToInitialSpeed) {
    Load();
    StepFor(100.0f);
    const Slide s = RunSlide(2.0f, 3.0f);
    EXPECT_NEAR(s.rate, (4.0f - 2.0f) / 0.3f, 0.05f);
    EXPECT_NEAR(s.framesToEnd, Frames(0.0333f + 0.15f), 1);
    EXPECT_FLOAT_EQ(s.endSpeed, 3.0f);
}

// Starting at the cruising speed gives a rate of (4 - 4) / 0.3 = 0, so initialSpeed is not
// reached. Cruising time stands still meanwhile, which keeps the target valid over all ten
// seconds.
TEST_F(PlayerSpeedTest, ZeroRateSlideNeverEndsByItself) {
    Load();
    StepFor(100.0f);
    const float target = speed->GetDefaultSpeed();
    const Slide s = RunSlide(target, 0.0f, Frames(10.0f));
    EXPECT_EQ(s.framesToEnd, -1);
    EXPECT_TRUE(speed->_isSpeedDecelerarionStarted);
    EXPECT_FLOAT_EQ(speed->GetSpeed(), target);

    speed->ResetSpeedWithInertia();
    EXPECT_FALSE(speed->_isSpeedDecelerarionStarted);
    Step();
    EXPECT_FLOAT_EQ(speed->GetSpeed(), target) << "the reset leaves the speed alone";
}

// The first half interrupts the inertia phase, the second the slide: three steps get past the two
// inertia frames. The five steps afterwards would expose a phase that still moves the speed.
TEST_F(PlayerSpeedTest, SetAndResetSpeedStopBothPhases) {
    Load();
    speed->StartSpeedWithInertia(6.0f);
    speed->SetSpeed(7.0f);
    EXPECT_FALSE(speed->_isSpeedWithInertiaStarted);
    Step(5);
    EXPECT_FLOAT_EQ(speed->GetSpeed(), 7.0f);

    speed->StartSpeedWithInertia(6.0f);
    Step(3);
    ASSERT_TRUE(speed->_isSpeedDecelerarionStarted);
    speed->ResetSpeed();
    EXPECT_FALSE(speed->_isSpeedDecelerarionStarted);
    Step(5);
    EXPECT_FLOAT_EQ(speed->GetSpeed(), 3.0f);
}

struct ComboCase {
    const char* name;
    int combo;             // -1: the real manager lookup
    bool withManager;
    float slideSeconds;    // from 6 down to initialSpeed 3 at cruising time 0
};

class PlayerSpeedComboTest : public PlayerSpeedTest, public ::testing::WithParamInterface<ComboCase> {};

// At cruising time 0 the slide covers 6 - 3 = 3, so its rate is -3 divided by its duration. Combos
// 0 and 1 keep 0.3 s and each further step in the table adds 0.15 s: combo 3 gives 0.6 s and a
// rate of -5.
TEST_P(PlayerSpeedComboTest, ComboStretchesTheSlide) {
    const ComboCase& c = GetParam();
    speed->combo = c.combo;
    if (c.withManager) {
        GameObject& blocks = scene.CreateGameObject("BlockParticleManager");
        speed->blockParticleManager = &blocks.AddComponent<BlockParticleManager>();
    }
    Load();  // cruising time 0: the slide aims at initialSpeed
    const Slide s = RunSlide(6.0f, 0.0f);
    EXPECT_NEAR(s.rate, -3.0f / c.slideSeconds, 0.05f);
    EXPECT_NEAR(s.framesToEnd, Frames(0.0333f + c.slideSeconds), 1);
    EXPECT_FLOAT_EQ(s.endSpeed, 3.0f);
}

INSTANTIATE_TEST_SUITE_P(Combos, PlayerSpeedComboTest,
                         ::testing::Values(ComboCase{"NoManager", -1, false, 0.3f},
                                           ComboCase{"ManagerAtZero", -1, true, 0.3f},
                                           ComboCase{"One", 1, false, 0.3f},
                                           ComboCase{"Two", 2, false, 0.45f},
                                           ComboCase{"Three", 3, false, 0.6f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerSpeedTest, AutoBreakerHoldsTheCruisingSpeedPlusItsOffset) {
    Load();
    StepFor(50.0f);
    // The power-up starts: no acceleration, a speed offset.
    speed->SetAcceleration(0.0f);
    speed->SetRelativeSpeed(2.5f);
    EXPECT_FLOAT_EQ(speed->GetSpeed(), 5.5f) << "the offset applies at once";
    StepFor(100.0f);
    EXPECT_FLOAT_EQ(speed->GetDefaultSpeed(), 5.5f);

    // min(3, 2) + 2.5 = 4.5; capping the sum would give 2.
    speed->maxSpeed = 2.0f;
    EXPECT_FLOAT_EQ(speed->GetDefaultSpeed(), 4.5f) << "the cap applies before the offset";
    speed->maxSpeed = 5.0f;

    // ... and ends.
    speed->SetRelativeSpeed(0.0f);
    speed->ResetAcceleration();
    EXPECT_FLOAT_EQ(speed->GetSpeed(), 3.0f);
    // Reaching 4 and not more shows that the cruising done before and during the power-up no
    // longer counts.
    StepFor(100.0f);
    EXPECT_NEAR(speed->GetDefaultSpeed(), 4.0f, 1e-2f);
}

TEST_F(PlayerSpeedTest, ZeroSlideDurationEndsAtInitialSpeedInsteadOfNaN) {
    speed->decelerationDuration = 0.0f;
    Load();
    // A curve speed equal to the target: 0 / 0 would leave the speed NaN for good.
    const Slide s = RunSlide(3.0f, 0.0f);
    // Frame 2 ends the inertia and finishes the slide at once.
    EXPECT_EQ(s.framesToEnd, 2);
    EXPECT_FLOAT_EQ(s.endSpeed, 3.0f);

    const Slide fast = RunSlide(6.0f, 0.0f);
    EXPECT_EQ(fast.framesToEnd, 2);
    EXPECT_FLOAT_EQ(fast.endSpeed, 3.0f);
}

}  // namespace
