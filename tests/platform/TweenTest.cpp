/*
 * Exercises easing curves, single tweens, sequences and the pools behind them by creating tweens,
 * stepping time a counted number of frames and comparing values, callback counts and handle
 * states. One fixture drives whole scene frames, where a tween made between frames moves in the
 * very next one. The other advances a bare manager, whose first step only passes the creation
 * frame, so its step counts are written as 1 + n. Getters, setters and callbacks mostly capture
 * test locals by reference, so those locals have to outlive the stepping that can reach them.
 * Handles are kept after a tween ends to check that they go inactive and stay harmless.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/Easing.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/TweenManager.h"
#include "support/SceneFixture.h"

#include "support/AllocationCounter.h"

namespace {

// Runs test code from inside a chosen frame's Update or LateUpdate.
class FrameHook : public Component {
public:
    // Compared for equality, so the hooks fire in one frame only; frames count up from 0, and -1
    // therefore matches none until a test sets it.
    int frame = -1;
    // Either may stay empty: the callers test it first, because calling an empty std::function
    // throws.
    std::function<void()> onUpdate, onLateUpdate;
    void Update() override {
        if (onUpdate && scene().time.frameCount == frame) onUpdate();
    }
    void LateUpdate() override {
        if (onLateUpdate && scene().time.frameCount == frame) onLateUpdate();
    }
};

class Target : public Component {
public:
    float value = 0.0f;
};

// The dot product of two unit quaternions is the cosine of half the angle between them, hence the
// factor 2: for a quarter turn it is 0.7071, acos gives 45 degrees, doubled 90. The absolute value
// makes q and -q, which are the same rotation, read as 0 apart. The cap at 1 keeps a product
// rounded slightly above it from turning acos into NaN.
float AngleBetweenDeg(const Quaternion& a, const Quaternion& b) {
    return 2.0f * std::acos(std::fmin(1.0f, std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))))) * math::RAD2DEG;
}

// Lines written to the log while alive.
class LogCapture {
public:
    LogCapture() {
        Log::SetSink([this](const std::string& line) { lines.push_back(line); });
    }
    // The sink holds a pointer to this object, so it has to be taken off before the vector it
    // appends to is gone.
    ~LogCapture() { Log::SetSink(nullptr); }
    std::vector<std::string> lines;
};

class TweenTest : public SceneFixture {
protected:
    // A float the tweens drive, counting setter calls so "never touched" is visible.
    Tween Float(float end, float duration) {
        // The getter supplies the start value and the setter receives each result. The ease is set
        // to Linear because the default bends the curve; with it, a run from 0 to 1 over one
        // second stands at n * STEP after n moving frames.
        return scene.tweens.DoFloat([this] { return value; },
                                    [this](float v) {
                                        value = v;
                                        ++writes;
                                    },
                                    end, duration)
            .SetEase(Ease::Linear);
    }
    // Makes a new object per call and returns the component by reference, so the caller can fill
    // in onUpdate or onLateUpdate before the chosen frame is stepped.
    FrameHook& Hook(int frame) {
        FrameHook& h = scene.CreateGameObject("hook").AddComponent<FrameHook>();
        h.frame = frame;
        return h;
    }

    float value = 0.0f;
    // Tells a tween that has not written yet from one that wrote the value already there, which
    // comparing value alone cannot do.
    int writes = 0;
};

// A bare manager stepped by a binary-exact time step, for layouts whose times must hit
// exact frames.
class TweenManagerTest : public ::testing::Test {
protected:
    // A power of two, so sums of steps carry no rounding: 16 steps are exactly 0.25 s and 64
    // exactly 1 s. Tests can therefore demand that a tween is alive at one step and finished at
    // the next.
    static constexpr float DT = 1.0f / 64.0f;
    // The first step after making tweens only passes their creation frame.
    void Run(int steps) {
        for (int i = 0; i < steps; ++i) {
            // Both times get the same step, so scaled and unscaled tweens would move alike here.
            // The counter goes up after Advance returns, so a callback running inside the second
            // Advance reads 1, which is the number of moving steps including its own for tweens
            // made before the first one.
            tweens.Advance(DT, DT);
            ++stepsRun;
        }
    }
    // Both lambdas hold v by reference, so v must stay alive for as long as the tween may still be
    // stepped or completed.
    Tween Drive(float& v, float end, float duration) {
        return tweens.DoFloat([&v] { return v; }, [&v](float x) { v = x; }, end, duration).SetEase(Ease::Linear);
    }

    TweenManager tweens;
    int stepsRun = 0;
};

}  // namespace

// ---------------------------------------------------------------------------- easing

TEST(TweenEasing, EveryCurveStartsAtZeroEndsAtOneAndClampsOutside) {
    for (int i = 0; i < EASE_COUNT; ++i) {
        const auto e = static_cast<Ease>(i);
        SCOPED_TRACE(Easing::Name(e));
        // The ends are compared exactly, not within a tolerance, even for curves that swing
        // outside 0 to 1 on the way. Times beyond the ends must give the same exact values, so a
        // step that overshoots the duration cannot push a result past its end.
        EXPECT_EQ(Easing::Evaluate(e, 0.0f), 0.0f);
        EXPECT_EQ(Easing::Evaluate(e, 1.0f), 1.0f);
        EXPECT_EQ(Easing::Evaluate(e, -0.5f), 0.0f);
        EXPECT_EQ(Easing::Evaluate(e, 1.5f), 1.0f);
        EXPECT_TRUE(std::isfinite(Easing::Evaluate(e, 0.37f)));
    }
}

TEST(TweenEasing, OutMirrorsInAndInOutMeetsAtHalf) {
    // The enumeration runs Linear, then In, Out, InOut per family.
    for (int family = 1; family + 2 < EASE_COUNT; family += 3) {
        // The loop visits 1, 4, 7 and so on, the In curve of each family; its bound keeps family +
        // 2, the InOut curve, inside the enumeration.
        const auto in = static_cast<Ease>(family);
        const auto out = static_cast<Ease>(family + 1);
        const auto inOut = static_cast<Ease>(family + 2);
        SCOPED_TRACE(Easing::Name(in));
        for (float t : {0.1f, 0.3f, 0.5f, 0.8f, 0.95f}) {
            // Out is In turned by half a turn about the middle. For the quadratic pair at t = 0.3,
            // In at 0.7 is 0.49, so Out has to be 0.51.
            EXPECT_NEAR(Easing::Evaluate(out, t), 1.0f - Easing::Evaluate(in, 1.0f - t), 1e-5f) << t;
        }
        EXPECT_NEAR(Easing::Evaluate(inOut, 0.5f), 0.5f, 1e-5f);
    }
}

TEST(TweenEasing, MidValuesMatchTheCurves) {
    struct Case {
        Ease ease;
        float t, expected;
    };
    // Points worked out from the usual formulas: InOutCubic at 0.75 is 1 - 0.5^3 / 2 = 0.9375, and
    // InExpo at 0.5 is 2^-5 = 0.03125. InBack is negative and OutElastic above 1 at the middle, so
    // the results must not be clamped to 0..1, only the time.
    const Case cases[] = {
        {Ease::Linear, 0.25f, 0.25f},      {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},      {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InCubic, 0.5f, 0.125f},     {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InQuart, 0.5f, 0.0625f},    {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::InSine, 0.5f, 0.2928932f},  {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::InCirc, 0.5f, 0.1339746f},  {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutBounce, 0.5f, 0.765625f}, {Ease::OutElastic, 0.5f, 1.015625f},
        {Ease::InOutCubic, 0.75f, 0.9375f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Easing::Evaluate(c.ease, c.t), c.expected, 1e-5f) << Easing::Name(c.ease) << " at " << c.t;
    }
}

// ---------------------------------------------------------------------------- timing

TEST_F(TweenTest, TweenMadeInUpdateFirstMovesInTheNextFrame) {
    for (bool frameClock : {false, true}) {
        SCOPED_TRACE(frameClock ? "frame clock" : "step count");
        Scene s;
        // Without a clock the manager tells the creation frame from its own count of steps; with
        // one it reads the scene's time. Both must delay the first move in the same way, and a new
        // scene per pass restarts the frame count so that frame 3 comes round again.
        if (frameClock) s.tweens.SetFrameClock(&s.time);
        float v = 0.0f, chained = 0.0f;
        int writesV = 0;
        FrameHook& h = s.CreateGameObject("hook").AddComponent<FrameHook>();
        h.frame = 3;
        h.onUpdate = [&] {
            s.tweens.DoFloat([&] { return v; }, [&](float x) { v = x, ++writesV; }, 1.0f, 1.0f).SetEase(Ease::Linear);
            // Completes in frame 4's step; the tween its callback makes waits for frame 5.
            s.tweens.DoFloat([] { return 0.0f; }, [](float) {}, 1.0f, 0.0f).OnComplete([&] {
                s.tweens.DoFloat([&] { return chained; }, [&](float x) { chained = x; }, 1.0f, 1.0f)
                    .SetEase(Ease::Linear);
            });
        };
        for (int i = 0; i < 3; ++i) s.Step(STEP);
        // Three steps end with frame 3, whose Update made the tween. Not even a write of the start
        // value is allowed in that frame, so the setter count is checked instead of v.
        EXPECT_EQ(writesV, 0);
        s.Step(STEP);
        EXPECT_NEAR(v, STEP, 1e-6f);
        EXPECT_EQ(chained, 0.0f);
        // Frame 5 is the second move of the first tween and the first move of the chained one, so
        // they stand one STEP apart.
        s.Step(STEP);
        EXPECT_NEAR(v, 2 * STEP, 1e-6f);
        EXPECT_NEAR(chained, STEP, 1e-6f);
    }
}

TEST_F(TweenTest, WithFrameClockTweensMadeBeforeTheFirstFrameOrInLateUpdateMoveNextFrame) {
    scene.tweens.SetFrameClock(&scene.time);
    Float(1.0f, 1.0f);  // made in frame 0
    float late = 0.0f;
    // LateUpdate comes late in frame 2, yet the tween still counts as made in that frame: late is
    // 0 after the second step and has moved by one STEP after the third.
    Hook(2).onLateUpdate = [&] {
        scene.tweens.DoFloat([&] { return late; }, [&](float x) { late = x; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    };
    Step();
    EXPECT_NEAR(value, STEP, 1e-6f);
    Step();
    EXPECT_EQ(late, 0.0f);
    Step();
    EXPECT_NEAR(late, STEP, 1e-6f);
}

TEST_F(TweenTest, CompletionLandsExactlyOnTheEndAndCallsOnCompleteOnce) {
    for (Ease ease : {Ease::OutQuad, Ease::OutBack, Ease::InOutElastic, Ease::OutBounce}) {
        SCOPED_TRACE(Easing::Name(ease));
        value = 3.3f;  // 3.3 + (0.7 - 3.3) * 1 is not 0.7 in floats
        int completions = 0;
        Tween t = Float(0.7f, 0.5f).SetEase(ease).OnComplete([&] { ++completions; });
        Step(29);  // the first frame only passes the creation frame
        EXPECT_TRUE(t.IsActive());
        EXPECT_EQ(completions, 0);
        // Half a second is 30 frames; stepping to 32 leaves room for rounding in the summed frame
        // times. The overshooting eases go past 0.7 before they come back, so the exact comparison
        // below checks the final write and not merely closeness.
        Step(3);
        EXPECT_FALSE(t.IsActive());
        EXPECT_EQ(value, 0.7f);
        EXPECT_EQ(completions, 1);
        Step(10);
        EXPECT_EQ(completions, 1);
    }
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndCanBeChanged) {
    TweenManager& m = scene.tweens;
    EXPECT_EQ(m.defaultEase(), Ease::OutQuad);
    float a = 0.0f, b = 0.0f;
    m.DoFloat([&] { return a; }, [&](float x) { a = x; }, 1.0f, 30 * STEP);
    // The default is taken when a tween is made, so the first one keeps OutQuad. Half way through,
    // OutQuad gives 1 - 0.5^2 = 0.75 and Linear gives 0.5.
    m.SetDefaultEase(Ease::Linear);
    m.DoFloat([&] { return b; }, [&](float x) { b = x; }, 1.0f, 30 * STEP);
    Step(15);  // made before frame 1, so 15 moving frames: half way
    EXPECT_NEAR(a, 0.75f, 1e-4f);
    EXPECT_NEAR(b, 0.5f, 1e-4f);
}

TEST_F(TweenTest, ScaledTweensFreezeAtTimeScaleZeroUnscaledOnesRun) {
    float unscaled = 0.0f;
    Tween scaled = Float(1.0f, 1.0f);
    scene.tweens.DoFloat([&] { return unscaled; }, [&](float x) { unscaled = x; }, 1.0f, 1.0f)
        .SetEase(Ease::Linear)
        .SetUpdate(true);
    Step(10);
    const float frozen = value;
    // Ten frames have run, then twenty pass at scale 0. The unscaled tween sees all 30, while the
    // scaled one keeps its exact value and later goes on from there, without catching up on the
    // frozen frames.
    scene.time.timeScale = 0.0f;
    Step(20);
    EXPECT_EQ(value, frozen);
    EXPECT_NEAR(unscaled, 30 * STEP, 1e-4f);
    scene.time.timeScale = 1.0f;
    Step(10);
    EXPECT_NEAR(value, frozen + 10 * STEP, 1e-4f);
    EXPECT_TRUE(scaled.IsPlaying());
}

// Time standing still means nothing of a scaled tween or sequence runs, not even what
// takes no time; the same things on unscaled time run as usual.
TEST_F(TweenTest, AtTimeScaleZeroNothingScaledRunsAndUnscaledStillDoes) {
    for (bool unscaled : {false, true}) {
        SCOPED_TRACE(unscaled ? "unscaled" : "scaled");
        Scene s;
        s.time.timeScale = 0.0f;
        float instant = 0.0f, running = 0.0f;
        int completions = 0, calls = 0, updates = 0;
        s.tweens.DoFloat([&] { return instant; }, [&](float v) { instant = v; }, 5.0f, 0.0f)
            .SetUpdate(unscaled)
            .OnComplete([&] { ++completions; });
        // The callback sits at time 0 and would be due even in a step of no length, so it shows
        // whether a frozen sequence is left alone. The interval after it keeps the sequence from
        // being over at once.
        s.tweens.CreateSequence().InsertCallback(0.0f, [&] { ++calls; }).AppendInterval(1.0f).SetUpdate(unscaled);
        s.tweens.DoFloat([&] { return running; }, [&](float v) { running = v; }, 1.0f, 1.0f)
            .SetEase(Ease::Linear)
            .SetUpdate(unscaled)
            .OnUpdate([&] { ++updates; });
        for (int i = 0; i < 3; ++i) s.Step(STEP);
        if (unscaled) {
            EXPECT_EQ(instant, 5.0f);
            EXPECT_EQ(completions, 1);
            EXPECT_EQ(calls, 1);
            // One OnUpdate per frame of the running tween, the first frame included, because it
            // was made before the scene's first step.
            EXPECT_EQ(updates, 3);
            EXPECT_NEAR(running, 3 * STEP, 1e-5f);
            continue;
        }
        EXPECT_EQ(instant, 0.0f);
        EXPECT_EQ(completions, 0);
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(updates, 0);
        // Not started yet, so the start is read when time moves again.
        running = 0.5f;
        s.time.timeScale = 1.0f;
        s.Step(STEP);
        EXPECT_EQ(instant, 5.0f);
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(updates, 1);
        // The remaining way is from 0.5 to 1, so one frame adds half a STEP. Had the start been
        // read while time stood still, the value would be a single STEP, near 0 instead of just
        // above 0.5.
        EXPECT_NEAR(running, 0.5f + 0.5f * STEP, 1e-5f);
    }
}

TEST_F(TweenTest, TimeScaleTweenedOnUnscaledTimeReachesItsEnd) {
    Time& time = scene.time;
    int done = 0;
    // The tween drives the very scale that scaled time is multiplied by. It has to run on unscaled
    // time: on scaled time its own steps would shrink as the scale falls, and it would creep
    // towards 0 without arriving.
    scene.tweens.DoFloat([&] { return time.timeScale; }, [&](float v) { time.timeScale = v; }, 0.0f, 0.5f)
        .SetEase(Ease::OutExpo)
        .SetUpdate(true)
        .OnComplete([&] { ++done; });
    // Linear from 0 to 100 over 100 s gains 1 per second, so value reads as the scaled time
    // elapsed so far. That makes it a gauge for the slowdown: full speed over the half second
    // would give 30 * STEP.
    Tween scaled = Float(100.0f, 100.0f);
    Step(32);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(time.timeScale, 0.0f);
    const float before = value;
    Step(5);
    EXPECT_EQ(value, before);
    EXPECT_LT(value, 30 * STEP);  // slowed down on the way
    EXPECT_TRUE(scaled.IsActive());
}

TEST_F(TweenTest, DelayHoldsTheValueAndTheStartIsReadWhenItEnds) {
    int completions = 0;
    Float(10.0f, 0.5f).SetDelay(0.25f).OnComplete([&] { ++completions; });
    Step(10);
    EXPECT_EQ(writes, 0);
    value = 4.0f;  // changed during the delay: the tween must start from here
    Step(6);       // 16 moving frames: the delay is over after 15
    EXPECT_GT(writes, 0);
    // In the 16th frame the tween has moved for one frame of its 30: 4 + 6 / 30 = 4.2. A start
    // read at creation, when value was 0, would give about 0.33.
    EXPECT_NEAR(value, 4.0f + 6.0f * (STEP / 0.5f), 1e-3f);
    Step(30);
    EXPECT_EQ(value, 10.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenManagerTest, LoopsRestartYoyoAndInfinite) {
    struct Case {
        const char* name;
        int loops;
        LoopType type;
        float midSecondLoop;  // value a quarter into the second loop
        float final;          // after all loops (unused for infinite)
    };
    // The second loop of a Restart tween begins again at 0 and stands at 0.25 after a quarter; a
    // Yoyo tween runs back from 1 and stands at 0.75. An even number of Yoyo loops therefore ends
    // at the start value, an odd number at the end value.
    const Case cases[] = {
        {"restart x3", 3, LoopType::Restart, 0.25f, 1.0f},
        {"yoyo x2", 2, LoopType::Yoyo, 0.75f, 0.0f},
        {"yoyo x3", 3, LoopType::Yoyo, 0.75f, 1.0f},
        {"infinite", -1, LoopType::Restart, 0.25f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float v = 0.0f;
        int completions = 0;
        Tween t = Drive(v, 1.0f, 0.25f).SetLoops(c.loops, c.type).OnComplete([&] { ++completions; });
        Run(1 + 16 + 4);  // one loop is 16 steps
        EXPECT_NEAR(v, c.midSecondLoop, 1e-6f);
        EXPECT_EQ(t.CompletedLoops(), 1);
        if (c.loops < 0) {
            // Another 640 steps are exactly 40 loops, which with the first makes 41, again four
            // steps into a loop.
            Run(16 * 40);
            EXPECT_TRUE(t.IsActive());
            EXPECT_EQ(t.CompletedLoops(), 41);
            EXPECT_EQ(completions, 0);
            // An endless tween does not complete by itself, but a completing kill still takes it
            // to its end value and calls OnComplete once.
            t.Kill(true);
            EXPECT_EQ(v, 1.0f);
            EXPECT_EQ(completions, 1);
            continue;
        }
        // Four steps of the second loop are already used, so 16 * (loops - 1) - 4 remain. Stopping
        // one short and then taking a single step pins the end to the exact step: for three loops,
        // alive after 47 moving steps and done at 48.
        Run(16 * (c.loops - 1) - 5);
        EXPECT_TRUE(t.IsActive());
        Run(1);
        EXPECT_FALSE(t.IsActive());
        EXPECT_EQ(v, c.final);
        EXPECT_EQ(completions, 1);
    }
}

TEST_F(TweenTest, PausedTweenHoldsUntilPlayed) {
    Tween t = Float(1.0f, 1.0f);
    Step(3);
    // Pausing keeps the tween in its slot, so IsActive stays true while IsPlaying turns false.
    // Frames passed during the pause are not made up: one step after Play adds one STEP.
    t.Pause();
    const float held = value;
    Step(5);
    EXPECT_EQ(value, held);
    EXPECT_TRUE(t.IsActive());
    EXPECT_FALSE(t.IsPlaying());
    t.Play();
    Step();
    EXPECT_NEAR(value, held + STEP, 1e-6f);
}

// ---------------------------------------------------------------------------- values

TEST_F(TweenManagerTest, GenericValuesIntsRoundColoursAndAlphaKeepsTheRest) {
    int count = 0;
    Color color{0.2f, 0.4f, 0.6f, 1.0f};
    Color fade{0.1f, 0.3f, 0.5f, 1.0f};
    float rel = 2.0f;
    tweens.DoInt([&] { return count; }, [&](int v) { count = v; }, 10, 1.0f).SetEase(Ease::Linear);
    tweens.DoColor([&] { return color; }, [&](Color c) { color = c; }, Color{1, 0, 0, 0}, 1.0f).SetEase(Ease::Linear);
    // The tween reads and writes a whole Color although it changes alpha alone. The other channels
    // have to come back bit for bit, which is why they are compared exactly below.
    tweens.DoAlpha([&] { return fade; }, [&](Color c) { fade = c; }, 0.0f, 1.0f).SetEase(Ease::Linear);
    // Relative means that 3 is added to the start of 2, so the end is 5 and a quarter of the way
    // is 2.75; taken as an absolute end it would be 2.25.
    Drive(rel, 3.0f, 1.0f).SetRelative();
    Run(1 + 16);  // a quarter
    EXPECT_EQ(count, 3);  // 2.5 rounds up
    EXPECT_NEAR(color.r, 0.4f, 1e-6f);
    EXPECT_NEAR(color.a, 0.75f, 1e-6f);
    EXPECT_NEAR(fade.a, 0.75f, 1e-6f);
    EXPECT_EQ(fade.r, 0.1f);
    EXPECT_EQ(fade.b, 0.5f);
    EXPECT_NEAR(rel, 2.75f, 1e-6f);
    Run(48);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(color, (Color{1, 0, 0, 0}));
    EXPECT_EQ(fade, (Color{0.1f, 0.3f, 0.5f, 0.0f}));
    EXPECT_EQ(rel, 5.0f);
}

TEST_F(TweenManagerTest, TransformTweensHitTheirPathsAndEnds) {
    Scene scene;
    Transform& parent = scene.CreateGameObject("parent").transform();
    // The offset separates world from local space: the child starts at world x 10, so a world move
    // to 12 passes 11 half way, which is local 1.
    parent.localPosition = {10, 0, 0};
    const auto angleBetween = AngleBetweenDeg;
    struct Case {
        // Each case starts its tweens in make and is checked twice, half way and at the end; make
        // may also prepare the transform first.
        const char* name;
        std::function<void(TweenManager&, Transform&)> make;
        std::function<void(const Transform&, bool atEnd)> check;
    };
    const Case cases[] = {
        {"local move",
         [](TweenManager& m, Transform& t) { m.DoLocalMove(t, {2, 4, 6}, 1.0f); },
         [](const Transform& t, bool end) {
             const Vector3 want = end ? Vector3(2, 4, 6) : Vector3(1, 2, 3);
             EXPECT_NEAR(glm::length(t.localPosition - want), 0.0f, 1e-5f);
         }},
        {"world move under a parent",
         [](TweenManager& m, Transform& t) { m.DoMove(t, {12, 0, 0}, 1.0f); },
         [](const Transform& t, bool end) { EXPECT_NEAR(t.position().x, end ? 12.0f : 11.0f, 1e-4f); }},
        {"local x and y together, z untouched",
         [](TweenManager& m, Transform& t) {
             // Set before the tweens start, so each of the two has to write its own axis without
             // putting back old values for the others.
             t.localPosition.z = 7;
             m.DoLocalMoveX(t, 2, 1.0f);
             m.DoLocalMoveY(t, 4, 1.0f);
         },
         [](const Transform& t, bool end) {
             EXPECT_NEAR(t.localPosition.x, end ? 2.0f : 1.0f, 1e-5f);
             EXPECT_NEAR(t.localPosition.y, end ? 4.0f : 2.0f, 1e-5f);
             EXPECT_EQ(t.localPosition.z, 7.0f);
         }},
        {"euler rotate a quarter turn about y",
         [](TweenManager& m, Transform& t) { m.DoRotate(t, {0, 90, 0}, 1.0f); },
         [&](const Transform& t, bool end) {
             EXPECT_NEAR(angleBetween(t.rotation(), math::Euler(0, end ? 90.0f : 45.0f, 0)), 0.0f, 0.05f);
         }},
        {"relative local euler: a whole turn",
         [](TweenManager& m, Transform& t) { m.DoLocalRotate(t, {0, 360, 0}, 1.0f).SetRelative(); },
         [&](const Transform& t, bool end) {
             // Start and end of a whole turn are the same rotation, so a blend between the two
             // rotations would not move. Standing at 180 half way shows that the angles themselves
             // are tweened.
             EXPECT_NEAR(angleBetween(t.localRotation, math::Euler(0, end ? 0.0f : 180.0f, 0)), 0.0f, 0.05f);
         }},
        {"quaternion slerp",
         [](TweenManager& m, Transform& t) { m.DoRotateQuaternion(t, math::AngleAxis(120, {0, 0, 1}), 1.0f); },
         [&](const Transform& t, bool end) {
             EXPECT_NEAR(angleBetween(t.rotation(), math::AngleAxis(end ? 120.0f : 60.0f, {0, 0, 1})), 0.0f, 0.05f);
         }},
        {"uniform scale",
         [](TweenManager& m, Transform& t) { m.DoScale(t, 3.0f, 1.0f); },
         [](const Transform& t, bool end) {
             EXPECT_NEAR(glm::length(t.localScale - Vector3(end ? 3.0f : 2.0f)), 0.0f, 1e-5f);
         }},
    };
    // The makers set no ease, so the default must be Linear for 32 of 64 steps to mean half of the
    // way.
    tweens.SetDefaultEase(Ease::Linear);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform& t = scene.CreateGameObject(c.name, &parent).transform();
        c.make(tweens, t);
        Run(1 + 32);
        c.check(t, false);
        Run(32);
        c.check(t, true);
    }
}

// The read-back Euler angles of a rotation keep x within +-90 (120 about x reads as
// 60, 180, 180), so angle by angle a tween from there would tumble the long way round.
TEST_F(TweenManagerTest, EulerTweensTakeTheShortWayPastNinetyDegreesOnX) {
    Scene scene;
    struct Case {
        const char* name;
        bool local;
        Vector3 from, to;
    };
    const Case cases[] = {
        {"world, on past 120", false, {120, 0, 0}, {150, 0, 0}},
        {"local, back through 90 while turned about y", true, {100, 30, 0}, {80, 30, 0}},
        {"world, below -90 with y and z", false, {-100, 0, 45}, {-120, 20, 45}},
        {"local, within 90: the read-back angles already are the short way", true, {10, 200, 0}, {60, 170, 10}},
    };
    tweens.SetDefaultEase(Ease::Linear);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform& t = scene.CreateGameObject(c.name).transform();
        // The transform keeps a rotation and not the angles it came from, so the tween has to
        // choose its own starting angles and cannot know that 120 was meant.
        t.localRotation = math::Euler(c.from);
        if (c.local) {
            tweens.DoLocalRotate(t, c.to, 1.0f);
        } else {
            tweens.DoRotate(t, c.to, 1.0f);
        }
        Run(1);
        float worst = 0.0f;
        for (int i = 1; i <= 64; ++i) {
            Run(1);
            // The reference is the plain mix of the written angles: for the first case, step 32
            // expects 135 about x. Comparing at each of the 64 steps catches a detour that the two
            // ends would hide.
            const Vector3 want = glm::mix(c.from, c.to, static_cast<float>(i) / 64.0f);
            worst = std::max(worst, AngleBetweenDeg(t.rotation(), math::Euler(want)));
        }
        EXPECT_LT(worst, 0.1f);
        EXPECT_EQ(tweens.activeTweenCount(), 0);
    }
}

// ---------------------------------------------------------------------------- sequences

TEST_F(TweenManagerTest, SequenceAppendJoinInsertIntervalAndCallbackTiming) {
    float a = 0, b = 0, c = 0, d = 0;
    // (item, moving steps of the sequence when it completed); the first step only passes
    // the creation frame, and stepsRun counts the steps finished before the current one.
    std::vector<std::pair<char, int>> done;
    // The name is captured by copy because the returned lambda outlives this call; done is shared
    // by reference, so all callbacks append to one list in the order they fire.
    auto at = [&](char name) { return [&done, name, this] { done.emplace_back(name, stepsRun); }; };
    TweenSequence seq = tweens.CreateSequence()
                            .Append(Drive(a, 1, 0.5f).OnComplete(at('A')))
                            .Join(Drive(b, 1, 0.25f).OnComplete(at('B')))
                            .Append(Drive(c, 1, 0.5f).OnComplete(at('C')))
                            .Insert(0.125f, Drive(d, 1, 0.25f).OnComplete(at('D')))
                            .AppendInterval(0.25f)
                            .AppendCallback(at('X'))
                            .OnComplete(at('S'));
    // A runs from 0 to 0.5 with B joined at its start, C from 0.5 to 1, and the interval ends at
    // 1.25. Insert places D at 0.125 to 0.375 without moving what is appended later.
    EXPECT_FLOAT_EQ(seq.Duration(), 1.25f);
    // D is due to start at exactly this time, so it still stands at 0, while A is a quarter and B
    // half of the way through.
    Run(1 + 8);  // 0.125 s
    EXPECT_FLOAT_EQ(a, 0.25f);
    EXPECT_FLOAT_EQ(b, 0.5f);
    EXPECT_EQ(d, 0.0f);
    EXPECT_EQ(c, 0.0f);
    Run(32);  // 0.625 s
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(d, 1.0f);
    EXPECT_FLOAT_EQ(c, 0.25f);
    Run(40);  // 1.25 s
    // Each number is the end time times 64: D ends at 0.375 s, so 24, and C at 1 s, so 64. The
    // callback at the very end and the sequence's own OnComplete share step 80, in that order.
    const std::vector<std::pair<char, int>> expected = {{'B', 16}, {'D', 24}, {'A', 32}, {'C', 64}, {'X', 80}, {'S', 80}};
    EXPECT_EQ(done, expected);
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenManagerTest, EndlessPulseSequenceLoopsAndDiesWithoutCompletingWhenKilled) {
    Scene scene;
    Transform& t = scene.CreateGameObject("collectible").transform();
    int completions = 0, loopsSeen = 0;
    // The child's handle is kept to check later that killing the sequence also ends the tweens
    // inside it.
    Tween up = tweens.DoScale(t, 1.5f, 0.25f).SetEase(Ease::InQuad);
    TweenSequence pulse = tweens.CreateSequence()
                              .Append(up)
                              .Append(tweens.DoScale(t, 1.0f, 0.25f).SetEase(Ease::OutQuad))
                              .AppendCallback([&] { ++loopsSeen; })
                              .SetLoops(-1)
                              .OnComplete([&] { ++completions; });
    Run(1 + 32 * 3);
    EXPECT_EQ(loopsSeen, 3);
    EXPECT_EQ(pulse.CompletedLoops(), 3);
    EXPECT_EQ(t.localScale.x, 1.0f);
    Run(8);  // a quarter into the fourth loop: InQuad at half of the way up
    EXPECT_NEAR(t.localScale.x, 1.125f, 1e-5f);
    // A plain kill leaves the scale where it is and skips OnComplete; the further steps show that
    // no child goes on alone.
    pulse.Kill();
    EXPECT_FALSE(pulse.IsActive());
    EXPECT_FALSE(up.IsActive());
    Run(8);
    EXPECT_NEAR(t.localScale.x, 1.125f, 1e-5f);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(tweens.activeTweenCount(), 0);
}

TEST_F(TweenManagerTest, FiniteSequenceLoopsThenCompletesAndKillWithCompleteFinishes) {
    float v = 0, u = 0;
    int ticks = 0, completions = 0, lastDone = 0;
    // 0.3 + 0.1 - 0.3 falls short of 0.1 in floats: the loop end must still finish the last child.
    TweenSequence looped = tweens.CreateSequence()
                               .Append(Drive(v, 1, 0.3f))
                               .Append(Drive(u, 1, 0.1f).OnComplete([&] { ++lastDone; }))
                               .AppendCallback([&] { ++ticks; })
                               .SetLoops(3)
                               .OnComplete([&] { ++completions; });
    Run(1 + 26);  // just past the first loop end at 0.4 s
    EXPECT_EQ(lastDone, 1);
    EXPECT_EQ(ticks, 1);
    // In all 78 moving steps, or about 1.22 s, just past three loops of 0.4 s. The child's
    // OnComplete and the callback run once per loop, the sequence's OnComplete once after the
    // last.
    Run(52);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(lastDone, 3);
    EXPECT_EQ(u, 1.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(looped.IsActive());

    float w = 0;
    int calls = 0, done = 0;
    TweenSequence killed = tweens.CreateSequence()
                               .Append(Drive(w, 2, 1.0f))
                               .AppendCallback([&] { ++calls; })
                               .OnComplete([&] { ++done; });
    Run(1 + 8);
    // Only 8 of 64 steps have run. Completing brings the child to 2, runs the callback still ahead
    // and then OnComplete; asking again through the dead handle runs nothing.
    killed.Kill(true);
    EXPECT_EQ(w, 2.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(done, 1);
    killed.Kill(true);
    EXPECT_EQ(done, 1);
}

// A completion asked for again from inside itself: a child's OnUpdate that finishes its
// sequence would re-run the children, whose OnUpdates finish it again, until the stack is
// gone. Asked again it does nothing more; a plain kill still stops it.
TEST_F(TweenManagerTest, SequenceKillFromInsideItsOwnCompletion) {
    struct Case {
        const char* name;
        bool plainKill;  // false: both children's OnUpdates ask for Kill(true)
        float second;
        int childrenDone, callbacks, completions;
    };
    const Case cases[] = {
        {"Kill(true) from the children's OnUpdates finishes once", false, 1.0f, 2, 1, 1},
        {"Kill(false) from a child's OnComplete stops a Kill(true)", true, 0.0f, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float a = 0, b = 0;
        int updates = 0, childrenDone = 0, callbacks = 0, completions = 0;
        bool activeAfterAsking = false;
        // Declared before the callbacks, which hold it by reference, and assigned after them; this
        // works because none of them can run before the first step.
        TweenSequence seq;
        Tween first = Drive(a, 1, 1.0f);
        Tween second = Drive(b, 1, 1.0f);
        first.OnComplete([&] {
            ++childrenDone;
            if (c.plainKill) seq.Kill(false);
        });
        second.OnComplete([&] { ++childrenDone; });
        first.OnUpdate([&] {
            // 20: stop a runaway before the stack does.
            if (++updates < 20 && !c.plainKill) seq.Kill(true);
        });
        second.OnUpdate([&] {
            if (++updates < 20 && !c.plainKill) seq.Kill(true);
            // Read from within the completion that the first child started. The sequence must
            // still be active here, since that outer completion has yet to run the callback and
            // OnComplete.
            activeAfterAsking = seq.IsActive();
        });
        seq = tweens.CreateSequence()
                  .Append(first)
                  .Append(second)
                  .AppendCallback([&] { ++callbacks; })
                  .OnComplete([&] { ++completions; });
        // One moving step, so the first child's OnUpdate has run once. In the first case that call
        // already completes the whole sequence.
        Run(2);
        // Completing finishes the first child, which runs its OnUpdate for the second time and
        // then its OnComplete. The plain kill in there ends the work, so the second child stays at
        // 0 and neither the callback nor the sequence's OnComplete runs.
        if (c.plainKill) seq.Kill(true);
        EXPECT_FALSE(seq.IsActive());
        EXPECT_EQ(a, 1.0f);
        EXPECT_EQ(b, c.second);
        EXPECT_EQ(updates, 2);  // no OnUpdate is re-entered
        EXPECT_EQ(childrenDone, c.childrenDone);
        EXPECT_EQ(callbacks, c.callbacks);
        EXPECT_EQ(completions, c.completions);
        if (!c.plainKill) {
            EXPECT_TRUE(activeAfterAsking) << "the second Kill(true) ran a completion of its own";
        }
        EXPECT_EQ(tweens.activeTweenCount(), 0);
    }
}

// ---------------------------------------------------------------------------- kills

TEST_F(TweenManagerTest, KillWithAndWithoutCompleting) {
    struct Case {
        bool complete;
        int stepsFirst;  // 0: killed before it ever moved
        float expected;
        int completions;
    };
    const Case cases[] = {
        {false, 1 + 16, 0.25f, 0}, {true, 1 + 16, 1.0f, 1}, {false, 0, 0.0f, 0}, {true, 0, 1.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "complete " << c.complete << " after " << c.stepsFirst);
        float v = 0;
        int completions = 0;
        // With no steps taken first, the tween is killed while its long delay is still pending. A
        // completing kill must jump to the end even so, and a plain one must leave the value
        // untouched.
        Tween t = Drive(v, 1, 1.0f).SetDelay(c.stepsFirst ? 0.0f : 5.0f).OnComplete([&] { ++completions; });
        Run(c.stepsFirst);
        t.Kill(c.complete);
        EXPECT_FALSE(t.IsActive());
        Run(20);
        EXPECT_EQ(v, c.expected);
        EXPECT_EQ(completions, c.completions);
    }
}

TEST_F(TweenManagerTest, KillByTargetAndIdAndHandlesStaySafeAfterSlotReuse) {
    // Three slots for the three tweens below: once they are killed, new tweens have to take slots
    // that the old handles still refer to.
    tweens.SetCapacity(3, 2);
    Scene scene;
    Transform& t = scene.CreateGameObject("t").transform();
    float v = 0;
    Tween move = tweens.DoLocalMove(t, {1, 1, 1}, 1.0f);
    Tween spin = tweens.DoLocalRotate(t, {0, 90, 0}, 1.0f);
    Tween tagged = Drive(v, 1, 1.0f).SetId(7);
    EXPECT_TRUE(tweens.IsTweening(&t));
    // Counts the two tweens that act on the transform; the float tween has no target and is
    // reached by its id instead.
    EXPECT_EQ(tweens.KillTweensOf(t), 2);
    EXPECT_FALSE(tweens.IsTweening(&t));
    EXPECT_FALSE(move.IsActive());
    EXPECT_TRUE(tagged.IsActive());
    EXPECT_EQ(tweens.KillById(7), 1);

    // The freed slots are reused; the old handles must not reach the new tweens.
    Tween fresh = Drive(v, 1, 1.0f);
    Tween fresh2 = Drive(v, 1, 1.0f);
    move.Kill();
    spin.Kill(true);
    // Setters on a dead handle must do nothing. If fresh took these settings, its endless loop
    // would keep it active after the 64 moving steps below.
    tagged.SetEase(Ease::InBounce).SetLoops(-1);
    EXPECT_TRUE(fresh.IsActive());
    EXPECT_TRUE(fresh2.IsActive());
    EXPECT_FALSE(move.IsActive());
    Run(1 + 64);
    EXPECT_EQ(v, 1.0f);
    EXPECT_FALSE(fresh.IsActive());
}

TEST_F(TweenManagerTest, CallbacksMayKillAndCreateTweensDuringAdvance) {
    float a = 0, b = 0, c = 0, d = 0, e = 0;
    // Declared early because the callback of the first tween refers to both before they are
    // assigned; an empty handle is fine until then.
    Tween later;
    Tween made;
    int madeWrites = 0;
    Tween first = Drive(a, 1, 0.0f);
    first.OnComplete([&] {
        first.Kill(true);  // itself, already done: nothing
        later.Kill();      // further down this step's walk
        made = tweens.DoFloat([&] { return d; }, [&](float x) { d = x, ++madeWrites; }, 1, 1.0f);
    });
    later = Drive(c, 1, 1.0f);
    Tween selfKiller = Drive(b, 1, 1.0f);
    std::string seen;
    // Uses its own capture after killing its tween: the callback must outlive the kill.
    selfKiller.OnUpdate([&, note = std::string(40, 'x')] {
        selfKiller.Kill();
        seen = note;
    });
    // A sequence whose callback kills it and starts another.
    TweenSequence seq = tweens.CreateSequence();
    // Added in a statement of its own, since the lambda needs seq to hold the handle already. The
    // child takes 8 moving steps, so the callback fires in the ninth Advance of the test.
    seq.Append(Drive(e, 1, 0.125f)).AppendCallback([&] {
        seq.Kill(true);
        tweens.KillAll();
    });
    // The second step is the first that moves. The zero-length tween completes and kills later
    // before its turn, so c stays 0, and the tween it makes waits for the next step, so madeWrites
    // stays 0. The self-killing tween gets its one move and stands at DT.
    Run(2);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(c, 0.0f);
    EXPECT_FALSE(later.IsActive());
    EXPECT_NEAR(b, DT, 1e-6f);
    EXPECT_FALSE(selfKiller.IsActive());
    EXPECT_EQ(seen, std::string(40, 'x'));
    EXPECT_EQ(madeWrites, 0);
    EXPECT_TRUE(made.IsActive());
    Run(1);
    EXPECT_EQ(madeWrites, 1);
    // Ten steps in all, one past the step in which the sequence's callback kills itself and then
    // everything else, including the tween made by the first callback.
    Run(7);
    // The sequence's callback killed everything, itself included.
    EXPECT_EQ(e, 1.0f);
    EXPECT_FALSE(seq.IsActive());
    EXPECT_FALSE(made.IsActive());
    EXPECT_EQ(tweens.activeTweenCount(), 0);
    EXPECT_EQ(tweens.activeSequenceCount(), 0);
}

// Swapping the callback that is running destroys the callable it runs in unless the
// engine runs it from a copy; the captured heap string lets ASan see a use after that.
TEST_F(TweenManagerTest, CallbacksMayReplaceOrClearThemselvesWhileRunning) {
    // The swap is a plain function pointer, so the lambdas below must capture nothing; what they
    // change is reached through the Probe passed in.
    struct Probe {
        Tween tween;
        void (*swap)(Probe&) = nullptr;
        int oldRuns = 0, newRuns = 0;
    };
    const auto clearUpdate = [](Probe& p) { p.tween.OnUpdate(nullptr); };
    const auto replaceUpdate = [](Probe& p) { p.tween.OnUpdate([&p] { ++p.newRuns; }); };
    const auto replaceComplete = [](Probe& p) { p.tween.OnComplete([&p] { ++p.newRuns; }); };
    struct Case {
        const char* name;
        bool inSequence;  // a sequence of two loops; a child's callbacks survive its loops
        bool onComplete;  // the swapping callback is the OnComplete (else the OnUpdate)
        void (*swap)(Probe&);
        int oldRuns, newRuns;
    };
    // One loop is 16 updates. Replacing OnUpdate in its first run leaves 15 for the new one.
    // Setting OnComplete from all 16 updates still gives one completion, as the last update comes
    // before it. A child in two loops completes twice: once with the old callback, once with the
    // new.
    const Case cases[] = {
        {"OnUpdate clears itself", false, false, clearUpdate, 1, 0},
        {"OnUpdate replaces itself", false, false, replaceUpdate, 1, 15},
        {"OnUpdate sets OnComplete and stays", false, false, replaceComplete, 16, 1},
        {"a child's OnUpdate clears itself", true, false, clearUpdate, 1, 0},
        {"a child's OnComplete replaces itself", true, true, replaceComplete, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float v = 0;
        Probe probe;
        probe.swap = c.swap;
        probe.tween = Drive(v, 1, 0.25f);
        TweenCallback swapping = [p = &probe, label = std::string(40, 'x')] {
            p->swap(*p);
            // Reads the captured string after the swap on purpose: this is the moment when the
            // stored callable has already been replaced or cleared.
            p->oldRuns += label[39] == 'x' ? 1 : 0;
        };
        if (c.onComplete) {
            probe.tween.OnComplete(std::move(swapping));
        } else {
            probe.tween.OnUpdate(std::move(swapping));
        }
        // The returned handle is dropped, which does not end the sequence: the manager keeps it
        // running.
        if (c.inSequence) tweens.CreateSequence().Append(probe.tween).SetLoops(2);
        Run(1 + 2 * 16 + 2);
        EXPECT_EQ(probe.oldRuns, c.oldRuns);
        EXPECT_EQ(probe.newRuns, c.newRuns);
        EXPECT_EQ(tweens.activeTweenCount(), 0);
    }
}

// Paused or frozen, a tween of a destroyed object must still die, or it holds its slot
// (and answers IsTweening) for ever.
TEST_F(TweenTest, DestroyedTargetKillsItsTweensSilentlyEvenPausedOrFrozen) {
    struct Case {
        const char* name;
        bool paused;
        float timeScale;
    };
    const Case cases[] = {{"playing", false, 1.0f}, {"paused", true, 1.0f}, {"at time scale 0", false, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& go = scene.CreateGameObject("flier");
        const Transform* tr = &go.transform();
        // A float tween has no object of its own to watch, so SetLink ties it to this component;
        // without the link nothing would tell it that raw is gone.
        Target& holder = go.AddComponent<Target>();
        Target* raw = &holder;
        int completions = 0;
        Tween move = scene.tweens.DoLocalMove(go.transform(), {0, 5, 0}, 1.0f).OnComplete([&] { ++completions; });
        // The setter would write into freed memory if it ran after the destroy.
        Tween linked = scene.tweens.DoFloat([raw] { return raw->value; }, [raw](float v) { raw->value = v; }, 1, 1.0f)
                           .SetLink(holder)
                           .OnComplete([&] { ++completions; });
        TweenSequence pulse =
            scene.tweens.CreateSequence().Append(scene.tweens.DoScale(go.transform(), 2.0f, 0.5f)).SetLoops(-1);
        Step(5);
        EXPECT_TRUE(move.IsActive());
        if (c.paused) {
            move.Pause();
            linked.Pause();
            pulse.Pause();
        }
        // Set before the destroy, so the frames in which the tweens must notice the loss really
        // have no scaled time. It goes back to 1 afterwards because the cases share one scene.
        scene.time.timeScale = c.timeScale;
        scene.Destroy(go);
        // Two frames are needed: the object goes at the end of the first, and the tween step of
        // the second finds it missing and drops the tweens.
        Step(2);
        scene.time.timeScale = 1.0f;
        EXPECT_FALSE(move.IsActive());
        EXPECT_FALSE(linked.IsActive());
        EXPECT_FALSE(pulse.IsActive());
        EXPECT_FALSE(scene.tweens.IsTweening(tr));
        EXPECT_EQ(completions, 0);
        // A completing kill through a dead handle must not bring back the OnComplete that the
        // destroyed target suppressed.
        move.Kill(true);
        EXPECT_EQ(completions, 0);
        EXPECT_EQ(scene.tweens.activeTweenCount(), 0);
        EXPECT_EQ(scene.tweens.activeSequenceCount(), 0);
    }
}

// ---------------------------------------------------------------------------- pools

TEST_F(TweenManagerTest, FullPoolLogsOnceAndReturnsHarmlessHandles) {
    tweens.SetCapacity(2, 1);
    LogCapture log;
    float v = 0;
    int touched = 0;
    Drive(v, 1, 1.0f);
    TweenSequence seq = tweens.CreateSequence();
    seq.Append(Drive(v, 1, 1.0f));
    // Counts getter calls as well as setter calls, so a refused tween that merely read its start
    // value would show up too.
    auto spare = [&] {
        return tweens.DoFloat([&] { return ++touched, 0.0f; }, [&](float) { ++touched; }, 1, 1.0f);
    };
    Tween none = spare().SetEase(Ease::InBack).SetDelay(1).SetLoops(-1).OnComplete([&] { ++touched; });
    Tween none2 = spare();
    EXPECT_FALSE(none.IsActive());
    EXPECT_FALSE(none2.IsPlaying());
    none.Kill(true);
    // Two tweens were refused but one line was written, so a full pool is not reported again at
    // each request. The sequence pool has a line of its own, which makes two further down.
    EXPECT_EQ(log.lines.size(), 1u);

    // A sequence that could not be made takes its tweens down rather than let them play alone.
    TweenSequence noSeq = tweens.CreateSequence();
    EXPECT_FALSE(noSeq.IsActive());
    EXPECT_EQ(log.lines.size(), 2u);
    // Frees the slot of its child as well, giving room for the next tween. The refused sequence
    // handle stays dead although a sequence slot is free again.
    seq.Kill();
    Tween orphan = Drive(v, 5, 1.0f);
    EXPECT_TRUE(orphan.IsActive());
    noSeq.Append(orphan).AppendCallback([&] { ++touched; }).SetLoops(3).Kill(true);
    EXPECT_FALSE(orphan.IsActive());
    Run(100);
    EXPECT_EQ(touched, 0);
    EXPECT_EQ(log.lines.size(), 2u);
}

// A scene that never sets a capacity still gets the game's; SetCapacity grows it later.
TEST_F(TweenManagerTest, WithoutSetCapacityThePoolsHoldTheGames500TweensAnd50Sequences) {
    LogCapture log;
    float v = 0;
    int made = 0, madeSequences = 0;
    for (int i = 0; i < 500; ++i) made += Drive(v, 1, 1.0f).IsActive() ? 1 : 0;
    for (int i = 0; i < 50; ++i) madeSequences += tweens.CreateSequence().IsActive() ? 1 : 0;
    EXPECT_EQ(made, 500);
    EXPECT_EQ(madeSequences, 50);
    EXPECT_FALSE(Drive(v, 1, 1.0f).IsActive());
    EXPECT_FALSE(tweens.CreateSequence().IsActive());
    // One line for each of the two pools, written by the 501st tween and the 51st sequence.
    EXPECT_EQ(log.lines.size(), 2u);

    // Growing happens while 500 tweens are live, and none of them may be lost; the 100 made next
    // bring the running total to 600.
    tweens.SetCapacity(600, 60);
    EXPECT_EQ(tweens.activeTweenCount(), 500);
    for (int i = 0; i < 100; ++i) made += Drive(v, 1, 1.0f).IsActive() ? 1 : 0;
    EXPECT_EQ(made, 600);
    EXPECT_TRUE(tweens.CreateSequence().IsActive());
    // The result counts tweens and sequences together: 600 tweens plus the first 50 sequences and
    // the one made after growing.
    EXPECT_EQ(tweens.KillAll(), 600 + 51);
}

TEST_F(TweenManagerTest, SteadyStateAllocatesNothing) {
    tweens.SetCapacity(500, 50);
    Scene scene;
    std::vector<Transform*> targets;
    for (int i = 0; i < 20; ++i) targets.push_back(&scene.CreateGameObject("t").transform());
    // Each object's reference anchor is made by its first link, once.
    for (Transform* t : targets) tweens.DoLocalMove(*t, {1, 0, 0}, 0.1f);
    // The moves last 0.1 s, under 7 steps, so they have finished and given their slots back before
    // counting begins.
    Run(10);
    std::vector<float> values(200, 0.0f);
    int completions = 0;

    // Counting begins here, so what may allocate, such as the pools, the scene, the target list
    // and the values, has to be set up above this line.
    AllocationCounter counter;
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            float* v = &values[i];
            tweens.DoFloat([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 0.25f)
                .SetLoops(2, LoopType::Yoyo)
                .OnComplete([&completions] { ++completions; });
        }
        for (Transform* t : targets) {
            tweens.DoLocalMoveX(*t, 3.0f, 0.2f).SetEase(Ease::OutElastic);
            tweens.CreateSequence()
                .Append(tweens.DoScale(*t, 1.2f, 0.1f))
                .Join(tweens.DoLocalRotate(*t, {0, 0, 45}, 0.1f))
                .AppendCallback([&completions] { ++completions; })
                .SetLoops(2);
        }
        Run(20);
        tweens.KillTweensOf(*targets[0], true);
        // With the 20 steps before, a round has 50, more than the 33 that the yoyo tweens need.
        // Each round thus starts with free slots; it uses 260 tweens and 20 sequences, within the
        // capacity set above.
        Run(30);
        tweens.KillAll(true);
    }
    EXPECT_EQ(counter.count(), 0);
    // Guards against passing because nothing ran: each round gives 200 completions and 20 * 2
    // sequence callbacks, 720 over three rounds, so the check needs more than the value tweens
    // alone.
    EXPECT_GT(completions, 600);
}
