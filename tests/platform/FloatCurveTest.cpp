/*
 * Checks FloatCurve as a cubic Hermite curve over keys of time, value, in tangent and out tangent.
 * The evaluation tests build curves from literal keys and compare with values worked out by hand,
 * including clamping, steps and curves with one key or none. The helper tests cover the ready-made
 * line and ease shapes, and the JSON tests cover reading keys and the error for each kind of bad
 * input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/FloatCurve.h"
#include "support/AllocationCounter.h"

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
// Tolerance for interpolated values; results that must be a key's own value are compared exactly.
constexpr float EPS = 1e-5f;

TEST(FloatCurveEvaluate, HermiteMatchesHandComputedValues) {
    // dt = 2 scales the tangents (m0 = 2 * 2, m1 = -1 * 2); the keys' other tangents (99)
    // must not take part.
    const FloatCurve tangents({{0.0f, 0.0f, 99.0f, 2.0f}, {2.0f, 1.0f, -1.0f, 99.0f}});
    // Zero tangents: smoothstep; three keys check the right segment is picked.
    const FloatCurve flat({{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 10.0f, 0.0f, 0.0f}, {3.0f, 4.0f, 0.0f, 0.0f}});
    struct Case {
        const FloatCurve* curve;
        float t;
        float expected;
    };
    // In the sums below the first key's value is 0, so its weight drops out. At s = 0.25 the out
    // tangent weighs s^3 - 2s^2 + s = 0.140625 and the second value 3s^2 - 2s^3 = 0.15625. The in
    // tangent's weight, s^3 - s^2 = -0.046875, meets a negative tangent, so its term is added:
    // 0.5625 + 0.15625 + 0.09375 = 0.8125.
    const Case cases[] = {
        {&tangents, 0.5f, 0.8125f},  // s = 0.25: 0.140625*4 + 0.15625*1 + 0.046875*2
        {&tangents, 1.0f, 1.25f},    // s = 0.5: 0.125*4 + 0.5*1 + 0.125*2
        {&tangents, 1.5f, 1.3125f},  // s = 0.75: 0.046875*4 + 0.84375*1 + 0.140625*2
        {&flat, 0.25f, 1.5625f},     // 10 * (3s^2 - 2s^3) at s = 0.25
        {&flat, 1.0f, 10.0f},
        {&flat, 2.0f, 7.0f},         // halfway from 10 to 4
        {&flat, 2.5f, 4.9375f},      // s = 0.75: 10 + (4 - 10) * 0.84375
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.curve->Evaluate(c.t), c.expected, EPS) << "t = " << c.t;
    }
}

TEST(FloatCurveEvaluate, ClampsOutsideTheKeys) {
    // Steep end tangents: an extrapolating curve would run far away from the end values.
    const FloatCurve curve({{1.0f, 3.0f, 50.0f, 50.0f}, {2.0f, -4.0f, 50.0f, 50.0f}});
    // The key times themselves, 1 and 2, belong to the clamped range and must give the key values
    // without rounding.
    for (float t : {-1e9f, 0.0f, 0.999f, 1.0f}) EXPECT_EQ(curve.Evaluate(t), 3.0f) << "t = " << t;
    for (float t : {2.0f, 2.001f, 1e9f, INF}) EXPECT_EQ(curve.Evaluate(t), -4.0f) << "t = " << t;
    // NaN compares false with every number, so range checks alone do not place it; the expected
    // result is the first key's value.
    EXPECT_EQ(curve.Evaluate(std::nanf("")), 3.0f);
}

TEST(FloatCurveEvaluate, DegenerateCurves) {
    // No keys gives 0, and a single key gives its value at all times, whatever its tangents.
    EXPECT_EQ(FloatCurve().Evaluate(0.5f), 0.0f);
    const FloatCurve one({{2.0f, 7.0f, 1.0f, 1.0f}});
    for (float t : {-5.0f, 2.0f, 5.0f}) EXPECT_EQ(one.Evaluate(t), 7.0f);
    for (float t : {-5.0f, 0.0f, 5.0f}) EXPECT_EQ(FloatCurve::Constant(1.5f).Evaluate(t), 1.5f);
}

TEST(FloatCurveEvaluate, InfiniteTangentMakesAStep) {
    struct Case {
        float outOfFirst, inOfSecond;
    };
    // One infinite tangent on either side of a segment, of either sign, is enough to make it a
    // step. Put into the Hermite sum it would give infinity, or NaN where its weight is 0.
    for (const Case c : {Case{INF, 0.0f}, Case{0.0f, -INF}, Case{-INF, INF}}) {
        // The middle segment steps; the segments around it stay smooth.
        const FloatCurve curve({{0.0f, 0.0f, 0.0f, 0.0f},
                                {1.0f, 2.0f, 0.0f, c.outOfFirst},
                                {2.0f, 5.0f, c.inOfSecond, 0.0f},
                                {3.0f, 6.0f, 0.0f, 0.0f}});
        SCOPED_TRACE(::testing::Message() << c.outOfFirst << " / " << c.inOfSecond);
        // A step holds the first key's value right up to the second key's time: 1.999 still gives
        // 2, and 2.0 gives 5.
        EXPECT_EQ(curve.Evaluate(1.0f), 2.0f);
        EXPECT_EQ(curve.Evaluate(1.5f), 2.0f);
        EXPECT_EQ(curve.Evaluate(1.999f), 2.0f);
        EXPECT_EQ(curve.Evaluate(2.0f), 5.0f);
        // With zero tangents the neighbours pass halfway between their values at mid-segment: 1
        // between 0 and 2, 5.5 between 5 and 6.
        EXPECT_NEAR(curve.Evaluate(0.5f), 1.0f, EPS);
        EXPECT_NEAR(curve.Evaluate(2.5f), 5.5f, EPS);
    }
}

TEST(FloatCurveEvaluate, DoesNotAllocate) {
    const FloatCurve curve({{0.0f, 0.0f, 0.0f, INF}, {1.0f, 1.0f, 1.0f, 1.0f}, {2.0f, 0.0f, 0.0f, 0.0f}});
    float sum = 0.0f;
    // Counting starts after the curve is built, because storing its keys may allocate.
    AllocationCounter counter;
    // The range runs past both ends, so clamping, the stepped segment and the smooth one are all
    // covered. The sum keeps the results in use.
    for (float t = -1.0f; t < 3.0f; t += 0.01f) sum += curve.Evaluate(t);
    EXPECT_EQ(counter.count(), 0);
    EXPECT_GT(sum, 0.0f);
}

TEST(FloatCurveEvaluate, KeysAreSortedOnSet) {
    const FloatCurve curve({{2.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}});
    ASSERT_EQ(curve.keys().size(), 2u);
    EXPECT_EQ(curve.keys()[0].time, 0.0f);
    EXPECT_NEAR(curve.Evaluate(1.0f), 0.5f, EPS);
}

TEST(FloatCurveHelpers, LinearIsAStraightLineAndEaseInOutIsFlatAtTheEnds) {
    const FloatCurve line = FloatCurve::Linear(1.0f, 2.0f, 3.0f, 8.0f);
    // The slope is (8 - 2) / (3 - 1) = 3. A step of 0.125 is exact in binary, so t reaches 3.0
    // without drift and the end is tested too.
    for (float t = 1.0f; t <= 3.0f; t += 0.125f) EXPECT_NEAR(line.Evaluate(t), 2.0f + 3.0f * (t - 1.0f), EPS) << t;
    EXPECT_EQ(line.Evaluate(0.0f), 2.0f);
    EXPECT_EQ(line.Evaluate(4.0f), 8.0f);
    // Points given backwards describe the same line.
    EXPECT_NEAR(FloatCurve::Linear(3.0f, 8.0f, 1.0f, 2.0f).Evaluate(1.5f), 3.5f, EPS);

    const FloatCurve ease = FloatCurve::EaseInOut(0.0f, 10.0f, 2.0f, 20.0f);
    EXPECT_NEAR(ease.Evaluate(1.0f), 15.0f, EPS);
    // Flat ends: a small step in time barely moves the value (a line would move 0.05).
    EXPECT_LT(ease.Evaluate(0.01f) - 10.0f, 0.001f);
    // Near a flat end the gap is about 10 * 3s^2; 0.01 of the 2 units of time is s = 0.005, which
    // gives 0.00075.
    EXPECT_LT(20.0f - ease.Evaluate(1.99f), 0.001f);
}

TEST(FloatCurveJson, ReadsKeysIncludingStepTangents) {
    // JSON has no literal for infinity, so a step tangent is written as the text "inf".
    const auto json = nlohmann::json::parse(R"([
        {"time": 0, "value": 1, "inTangent": 0, "outTangent": "inf"},
        {"time": 0.5, "value": 3, "inTangent": -2.5, "outTangent": 0}
    ])");
    FloatCurve curve;
    std::string error;
    ASSERT_TRUE(FloatCurve::FromJson(json, curve, error)) << error;
    ASSERT_EQ(curve.keys().size(), 2u);
    EXPECT_EQ(curve.keys()[1].inTangent, -2.5f);
    EXPECT_EQ(curve.Evaluate(0.25f), 1.0f);  // stepped
    EXPECT_EQ(curve.Evaluate(0.5f), 3.0f);
}

TEST(FloatCurveJson, RejectsBadData) {
    using nlohmann::json;
    // Builds a complete, valid key, so that each case below is wrong in one respect only.
    const auto key = [](double time) {
        return json{{"time", time}, {"value", 0}, {"inTangent", 0}, {"outTangent", 0}};
    };
    // The broken key comes second, after a good one, so the error has to name index 1 and not just
    // the first key.
    const auto without = [&](const char* field) {
        json k = key(1);
        k.erase(field);
        return json::array({key(0), k});
    };
    const auto with = [&](const char* field, json value) {
        json k = key(1);
        k[field] = std::move(value);
        return json::array({key(0), k});
    };
    struct Case {
        const char* name;
        json data;
        const char* expectedInError;
    };
    // NaN is put straight into the json value, since JSON text cannot carry it. 1e300 is finite as
    // a double but too large for a float. The last two cases show that times read from JSON must
    // strictly increase, whereas the constructor sorts its keys.
    const Case cases[] = {
        {"object instead of array", json{{"time", 0}}, "array"},
        {"empty array", json::array(), "no keys"},
        {"key not an object", json::array({key(0), 3}), "key 1"},
        {"missing time", without("time"), "key 1: \"time\" is missing"},
        {"missing value", without("value"), "key 1: \"value\" is missing"},
        {"missing inTangent", without("inTangent"), "\"inTangent\" is missing"},
        {"missing outTangent", without("outTangent"), "\"outTangent\" is missing"},
        {"value as text", with("value", "3"), "key 1: \"value\" must be a number"},
        {"value NaN", with("value", std::nan("")), "key 1: \"value\" must be a finite"},
        {"time beyond float", with("time", 1e300), "key 1: \"time\" must be a finite"},
        {"tangent beyond float", with("inTangent", -1e300), "\"inTangent\" must be a finite"},
        {"tangent bad text", with("outTangent", "step"), "\"outTangent\" must be a number, \"inf\""},
        {"inf for a value", with("value", "inf"), "\"value\" must be a number"},
        {"equal times", json::array({key(0), key(0)}), "key 1: \"time\""},
        {"decreasing times", json::array({key(0), key(2), key(1)}), "key 2: \"time\""},
    };
    for (const Case& c : cases) {
        // Starts with one key, so a curve emptied by a failed read shows in the key count.
        FloatCurve curve = FloatCurve::Constant(9.0f);
        std::string error;
        EXPECT_FALSE(FloatCurve::FromJson(c.data, curve, error)) << c.name;
        EXPECT_NE(error.find(c.expectedInError), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(curve.keys().size(), 1u) << c.name << ": the curve must be left untouched";
    }
}

}  // namespace
