/*
 * Checks single cubic curves, chains of them walked by length, and the component that draws them
 * for debugging. Each test builds its curves on scene objects, loads the scene so that
 * coefficients and lengths are computed, and then compares sampled points with values worked out
 * by hand. A chain turns its parameter into a distance along the total length, finds the segment
 * that holds it and evaluates that segment. The drawing tests run one frame at a time and count
 * the lines and the visible markers.
 */
#include <cmath>
#include <vector>

#include "platform/render/DebugLines.h"
#include "player/CompositeHermitianCurve.h"
#include "player/DrawDebugHermitianCurves.h"
#include "player/HermitianCurve.h"
#include "support/AllocationCounter.h"
#include "support/SceneFixture.h"

namespace {

// Suits points computed straight from the coefficients; lengths summed from chords and difference
// quotients use wider tolerances.
constexpr float EPS = 1e-4f;

using Point = CompositeHermitianCurve::CurvePoint;

void ExpectNear(const Vector2& actual, const Vector2& expected, float tolerance = EPS) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// Curves read their settings in Awake, so they are set on the scene "file" and the scene
// is loaded afterwards.
class CurveFixture : public SceneFixture {
protected:
    // Takes the owner as a parameter because one object can carry several curves, as the player
    // does in the drawing tests.
    HermitianCurve& AddCurve(GameObject& owner, Vector2 p1, Vector2 d1, Vector2 p2, Vector2 d2) {
        auto& c = owner.AddComponent<HermitianCurve>();
        c.point1 = p1;
        c.direction1 = d1;
        c.point2 = p2;
        c.direction2 = d2;
        return c;
    }
    HermitianCurve& MakeCurve(Vector2 p1, Vector2 d1, Vector2 p2, Vector2 d2) {
        return AddCurve(scene.CreateGameObject("curve"), p1, d1, p2, d2);
    }
    CompositeHermitianCurve& MakeComposite(std::vector<Point> points) {
        auto& c = scene.CreateGameObject("composite").AddComponent<CompositeHermitianCurve>();
        // Must happen before scene.Load(), since the segments are built from these points when the
        // scene loads.
        c._points = std::move(points);
        return c;
    }
};

using HermitianCurveTest = CurveFixture;

TEST_F(HermitianCurveTest, StraightCurveHasLengthFourAndMidpointHalfway) {
    // Both tangents equal the distance between the points, so the quadratic and cubic terms cancel
    // and x is simply 4t.
    HermitianCurve& c = MakeCurve({0, 0}, {4, 0}, {4, 0}, {4, 0});
    scene.Load();
    ExpectNear(c.GetPointOnCurve(0.0f), {0, 0});
    ExpectNear(c.GetPointOnCurve(0.5f), {2, 0});
    ExpectNear(c.GetPointOnCurve(1.0f), {4, 0});
    // 1000 chords whose last sample lies just below t = 1: a hair short of 4.
    EXPECT_NEAR(c.GetCurveLength(), 4.0f, 1e-3f);
    EXPECT_LT(c.GetCurveLength(), 4.0f);
}

TEST_F(HermitianCurveTest, CoefficientsFollowTheHermiteForm) {
    struct Case {
        Vector2 p1, d1, p2, d2;
    };
    const Case cases[] = {
        {{0, 0}, {4, 0}, {4, 0}, {4, 0}},
        {{0, 0}, {0, 6}, {-4, 4}, {0, 6}},   // a lane change: across and forward
        {{1.5f, -2}, {-3, 1}, {-0.5f, 7}, {2, -5}},
    };
    // All curves are created first, since one Load() then computes the coefficients of the whole
    // set.
    std::vector<HermitianCurve*> curves;
    for (const Case& k : cases) curves.push_back(&MakeCurve(k.p1, k.d1, k.p2, k.d2));
    scene.Load();

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& k = cases[i];
        const HermitianCurve& c = *curves[i];
        const auto expected = [](float p1, float p2, float m1, float m2) {
            // The order is constant, linear, quadratic, cubic. For x in the lane change this gives
            // (0, 0, -12, 8), so t = 0.5 yields -3 + 1 = -2, halfway across.
            return Vector4(p1, m1, -3 * p1 + 3 * p2 - 2 * m1 - m2, 2 * p1 - 2 * p2 + m1 + m2);
        };
        const Vector4 x = expected(k.p1.x, k.p2.x, k.d1.x, k.d2.x);
        const Vector4 y = expected(k.p1.y, k.p2.y, k.d1.y, k.d2.y);
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(c.xCoefficients()[j], x[j], EPS);
            EXPECT_NEAR(c.yCoefficients()[j], y[j], EPS);
        }
        ExpectNear(c.GetPointOnCurve(0.0f), k.p1);
        ExpectNear(c.GetPointOnCurve(1.0f), k.p2);
        // The end tangents are the derivatives at 0 and 1.
        const float h = 1e-3f;
        // A one-sided difference is off by about h times the quadratic coefficient. For y in the
        // third case that is 0.001 * 30 = 0.03, and about 0.036 at the far end, so 0.05 leaves
        // little room.
        ExpectNear((c.GetPointOnCurve(h) - c.GetPointOnCurve(0.0f)) / h, k.d1, 0.05f);
        ExpectNear((c.GetPointOnCurve(1.0f) - c.GetPointOnCurve(1.0f - h)) / h, k.d2, 0.05f);
    }
}

TEST_F(HermitianCurveTest, ZeroTangentsGiveTheSmoothStepPath) {
    const Vector2 a{2, 1}, b{-2, 5};
    HermitianCurve& c = MakeCurve(a, {0, 0}, b, {0, 0});
    scene.Load();
    for (float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.8f, 1.0f}) {
        SCOPED_TRACE(t);
        // With zero tangents only the quadratic and cubic terms remain. At t = 0.25 the weight is
        // 0.0625 * 2.5 = 0.156, which puts the point at about (1.375, 1.625).
        const float s = t * t * (3 - 2 * t);
        ExpectNear(c.GetPointOnCurve(t), a + (b - a) * s);
    }
    // Still the straight segment between the points, just eased.
    EXPECT_NEAR(c.GetCurveLength(), glm::distance(a, b), 1e-3f);
}

TEST_F(HermitianCurveTest, PlainCurveIsNotClamped) {
    HermitianCurve& c = MakeCurve({0, 0}, {4, 0}, {4, 0}, {4, 0});
    scene.Load();
    // The straight curve is 4t, so 1.5 extrapolates to 6 and -0.25 to -1. Callers that want to
    // stay on the curve have to limit t themselves.
    ExpectNear(c.GetPointOnCurve(1.5f), {6, 0});
    ExpectNear(c.GetPointOnCurve(-0.25f), {-1, 0});
}

using CompositeHermitianCurveTest = CurveFixture;

TEST_F(CompositeHermitianCurveTest, ThreeKeyPointsMakeTwoSegmentsWalkedByLength) {
    // A long first segment (about 6) and a short second one (about 2) along x.
    CompositeHermitianCurve& c = MakeComposite({{{0, 0}, {6, 0}}, {{6, 0}, {4, 0}}, {{8, 0}, {2, 0}}});
    scene.Load();

    ASSERT_EQ(c.curveCoefficients().size(), 2u);
    ASSERT_EQ(c.curveLengths().size(), 2u);
    const float first = c.curveLengths()[0], second = c.curveLengths()[1];
    EXPECT_NEAR(first, 6.0f, 0.02f);
    EXPECT_NEAR(second, 2.0f, 0.02f);
    // The total is the sum of the stored segment lengths, which is what the mapping from t to a
    // segment relies on.
    EXPECT_FLOAT_EQ(c.GetCurveLength(), first + second);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(c.GetCurrentCurveLength(c.curveCoefficients()[i]), c.curveLengths()[i]);
    }

    // Half the length lies in the first segment, at the local parameter of that length.
    const float local = 0.5f * c.GetCurveLength() / first;
    ExpectNear(c.GetPointOnCurve(0.5f), c.GetPointOnCurve(local, c.curveCoefficients()[0]));
    EXPECT_LT(c.GetPointOnCurve(0.5f).x, 6.0f);

    ExpectNear(c.GetPointOnCurve(0.0f), {0, 0});
    ExpectNear(c.GetPointOnCurve(1.0f), {8, 0});
    const float boundary = first / c.GetCurveLength();
    // Rounding may put this t on either side of the boundary, so the end of one segment and the
    // start of the next must both give the key point.
    ExpectNear(c.GetPointOnCurve(boundary), {6, 0}, 1e-3f);
}

TEST_F(CompositeHermitianCurveTest, WalkIsContinuousAcrossSegmentBoundaries) {
    // Bends through four key points, so the segments differ in length and direction.
    CompositeHermitianCurve& c =
        MakeComposite({{{0, 0}, {0, 4}}, {{-2, 3}, {-1, 3}}, {{-2, 6}, {1, 2}}, {{1, 9}, {2, 2}}});
    scene.Load();
    ASSERT_EQ(c.curveLengths().size(), 3u);

    // No jumps anywhere, boundaries included: neighbouring samples stay close.
    constexpr int SAMPLES = 2000;
    Vector2 previous = c.GetPointOnCurve(0.0f);
    float largest = 0.0f;
    for (int i = 1; i <= SAMPLES; ++i) {
        const Vector2 p = c.GetPointOnCurve(static_cast<float>(i) / SAMPLES);
        largest = std::fmax(largest, glm::distance(previous, p));
        previous = p;
    }
    // The limit is 20 times the average spacing. It allows for uneven speed inside a segment,
    // while a jump to a wrong segment would exceed it.
    EXPECT_LT(largest, 20.0f * c.GetCurveLength() / SAMPLES);

    // Each boundary's fraction of the length lands on the shared key point.
    float sum = 0.0f;
    // Stops before the last segment, whose end is no boundary: three segments share two inner key
    // points, _points[1] and _points[2].
    for (std::size_t i = 0; i + 1 < c.curveLengths().size(); ++i) {
        sum += c.curveLengths()[i];
        SCOPED_TRACE(i);
        ExpectNear(c.GetPointOnCurve(sum / c.GetCurveLength()), c._points[i + 1].point, 1e-3f);
    }
}

TEST_F(CompositeHermitianCurveTest, PastTheEndGivesOriginNotEndPoint) {
    CompositeHermitianCurve& c = MakeComposite({{{0, 0}, {0, 4}}, {{-2, 3}, {-1, 3}}, {{-2, 6}, {1, 2}}});
    scene.Load();
    // Exactly 1 still belongs to the last segment.
    ExpectNear(c.GetPointOnCurve(1.0f), {-2, 6});
    // Past 1 the result is exactly (0, 0), neither the end point nor an extrapolation as with a
    // single curve. Code that lets t run over 1 would see the position jump.
    for (float t : {1.01f, 1.5f, 3.0f}) {
        SCOPED_TRACE(t);
        const Vector2 p = c.GetPointOnCurve(t);
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_EQ(p.y, 0.0f);
    }
}

TEST_F(CompositeHermitianCurveTest, DegenerateKeyPoints) {
    CompositeHermitianCurve& empty = MakeComposite({});
    CompositeHermitianCurve& single = MakeComposite({{{3, 3}, {1, 0}}});
    // A repeated key point with no tangent makes a segment of length zero.
    CompositeHermitianCurve& repeated = MakeComposite({{{1, 1}, {0, 0}}, {{1, 1}, {0, 0}}, {{1, 5}, {0, 0}}});
    scene.Load();

    // A segment needs two key points. With fewer the length is 0 and the result is the origin,
    // even for the single point at (3, 3).
    for (CompositeHermitianCurve* c : {&empty, &single}) {
        EXPECT_TRUE(c->curveCoefficients().empty());
        EXPECT_EQ(c->GetCurveLength(), 0.0f);
        ExpectNear(c->GetPointOnCurve(0.5f), {0, 0});
    }

    ASSERT_EQ(repeated.curveLengths().size(), 2u);
    EXPECT_EQ(repeated.curveLengths()[0], 0.0f);
    // At t = 0 both the distance and the first segment's length are 0, so a plain division would
    // give 0 / 0.
    const Vector2 start = repeated.GetPointOnCurve(0.0f);
    ASSERT_TRUE(std::isfinite(start.x) && std::isfinite(start.y)) << "a zero-length segment must not divide by zero";
    ExpectNear(start, {1, 1});
    ExpectNear(repeated.GetPointOnCurve(1.0f), {1, 5});
}

// Puts three curves and the drawer on one player, with the middle curve left disabled so that
// tests can tell skipped curves from drawn ones. SetUp() does not load the scene, which lets each
// test change the drawer's settings first.
class DrawDebugHermitianCurvesTest : public CurveFixture {
protected:
    void SetUp() override {
        GameObject& player = scene.CreateGameObject("player");
        drawer = &player.AddComponent<DrawDebugHermitianCurves>();
        // The template is a function that fills in a new object, so setting it to null means no
        // markers.
        drawer->ball = [](GameObject& root) { root.name = "ball"; };
        curves[0] = &AddCurve(player, {0, 0}, {0, 4}, {-4, 4}, {0, 4});
        curves[1] = &AddCurve(player, {0, 0}, {0, 4}, {4, 4}, {0, 4});
        curves[2] = &AddCurve(player, {0, 0}, {4, 0}, {4, 0}, {4, 0});
        curves[0]->debugEnabled = true;
        curves[2]->debugEnabled = true;
    }
    // Nothing renders in tests, so the lines of one frame are counted from an empty pool.
    void DrawFrame() {
        // Without this, lines from earlier frames would add to the count.
        scene.render.lines.Clear();
        Step();
    }
    // Counts the visible markers in the half-open range from..to.
    int ActiveBalls(std::size_t from, std::size_t to) const {
        int n = 0;
        for (std::size_t i = from; i < to; ++i) n += drawer->balls[i]->activeSelf() ? 1 : 0;
        return n;
    }

    static constexpr int SAMPLES = 20;  // t = 0, 0.05, ... 0.95: the sum of steps passes 1
    DrawDebugHermitianCurves* drawer = nullptr;
    HermitianCurve* curves[3] = {};
};

TEST_F(DrawDebugHermitianCurvesTest, DrawsEnabledCurvesAndParksTheRest) {
    scene.Load();
    DrawFrame();
    // The pool is made up front and is larger than needed: 21 markers for each of 5 curves, while
    // 3 curves with 20 samples use only 60.
    ASSERT_EQ(drawer->balls.size(), 105u);  // (1 / 0.05 + 1) * 5

    const DebugLines& lines = scene.render.lines;
    ASSERT_EQ(lines.count(), 2 * SAMPLES);
    EXPECT_EQ(lines[0].start, lines[0].end);  // t = 0 starts where it ends
    EXPECT_EQ(lines[1].start, Vector3(curves[0]->GetPointOnCurve(0.0f), 0.0f));
    EXPECT_EQ(lines[1].end, Vector3(curves[0]->GetPointOnCurve(0.05f), 0.0f));
    EXPECT_EQ(lines[1].color, Color::Red());
    // Lines are packed: the disabled curve adds none, so the third curve's lines start at index
    // 20. Its markers start at 40, because every curve keeps its own share of the pool.
    EXPECT_EQ(lines[SAMPLES + 1].end, Vector3(curves[2]->GetPointOnCurve(0.05f), 0.0f));

    // Markers in curve order; the disabled curve's share stays hidden.
    EXPECT_EQ(ActiveBalls(0, SAMPLES), SAMPLES);
    EXPECT_EQ(ActiveBalls(SAMPLES, 2 * SAMPLES), 0);
    EXPECT_EQ(ActiveBalls(2 * SAMPLES, 3 * SAMPLES), SAMPLES);
    // Markers 60 to 104 belong to no curve and must stay hidden.
    EXPECT_EQ(ActiveBalls(3 * SAMPLES, drawer->balls.size()), 0);
    // Marker 50 is sample 10 of the third curve, so t = 0.5 and x = 4 * 0.5 = 2.
    const Vector3 p = drawer->balls[2 * SAMPLES + 10]->transform().position();
    EXPECT_NEAR(p.x, 2.0f, EPS);
    EXPECT_NEAR(p.y, 0.0f, EPS);

    // Flags are changed after loading, so the drawer has to read them each frame and also hide
    // markers it showed before.
    curves[0]->debugEnabled = false;
    curves[1]->debugEnabled = true;
    DrawFrame();
    EXPECT_EQ(lines.count(), 2 * SAMPLES);
    EXPECT_EQ(ActiveBalls(0, SAMPLES), 0);
    EXPECT_EQ(ActiveBalls(SAMPLES, 3 * SAMPLES), 2 * SAMPLES);
}

TEST_F(DrawDebugHermitianCurvesTest, WithoutBallTemplateDrawsLinesOnly) {
    drawer->ball = nullptr;
    scene.Load();
    DrawFrame();
    EXPECT_TRUE(drawer->balls.empty());
    EXPECT_EQ(scene.render.lines.count(), 2 * SAMPLES);
}

class DrawDebugBadStepTest : public DrawDebugHermitianCurvesTest, public ::testing::WithParamInterface<float> {};

// A step that would never finish a curve (zero, negative, or too small for t to grow)
// draws nothing rather than looping forever or making billions of markers.
TEST_P(DrawDebugBadStepTest, DrawsNothing) {
    // Set before Load(), so a bad step must also keep the marker pool from being created.
    drawer->step = GetParam();
    scene.Load();
    DrawFrame();
    EXPECT_TRUE(drawer->balls.empty());
    EXPECT_EQ(scene.render.lines.count(), 0);
}
// With 1e-9 the pool formula would ask for about five billion markers, and a float t would stop
// growing near 0.03, where the step is lost to rounding.
INSTANTIATE_TEST_SUITE_P(Steps, DrawDebugBadStepTest, ::testing::Values(0.0f, -0.05f, 1e-9f));

TEST_F(DrawDebugHermitianCurvesTest, SteadyFramesAllocateNothing) {
    scene.Load();
    // One frame runs before counting starts, so that one-time allocations are left out.
    DrawFrame();
    curves[1]->debugEnabled = true;  // markers shown and hidden in turn
    AllocationCounter counter;
    for (int i = 0; i < 60; ++i) {
        // Each curve flips every third frame. On the sixth frame all three are on and draw 60
        // lines, more than the 40 of the first frame, and even that must not allocate.
        curves[i % 3]->debugEnabled = !curves[i % 3]->debugEnabled;
        DrawFrame();
    }
    EXPECT_EQ(counter.count(), 0);
}

}  // namespace
