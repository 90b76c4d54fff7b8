#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <vector>

#include "platform/Random.h"

namespace {

// Hands out chosen raw bits and counts how many were drawn.
struct FedBits {
    std::vector<std::uint32_t> bits;
    std::size_t drawn = 0;
    std::uint32_t operator()() {
        EXPECT_LT(drawn, bits.size()) << "drew more bits than fed";
        return drawn < bits.size() ? bits[drawn++] : 0u;
    }
};

TEST(RandomFraction, BothEndsAreReachedExactly) {
    EXPECT_EQ(Random::FractionFromBits(0u), 0.0f);
    EXPECT_EQ(Random::FractionFromBits(0x000000FFu), 0.0f);  // the low bits do not count
    EXPECT_EQ(Random::FractionFromBits(0xFFFFFFFFu), 1.0f);
    EXPECT_EQ(Random::FractionFromBits(0xFFFFFF00u), 1.0f);
    // One step below the top is still below 1, so the top is not over-represented.
    EXPECT_LT(Random::FractionFromBits(0xFFFFFEFFu), 1.0f);
}

TEST(RandomFloatRange, EndsAreExactAndResultStaysInside) {
    struct Case {
        float a, b;
    };
    const Case cases[] = {{0.1f, 0.7f}, {-3.3f, 1e-3f}, {5.0f, 2.0f}, {-FLT_MAX, FLT_MAX}, {4.0f, 4.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "[" << c.a << ", " << c.b << "]");
        EXPECT_EQ(Random::RangeFromFraction(c.a, c.b, Random::FractionFromBits(0u)), c.a);
        EXPECT_EQ(Random::RangeFromFraction(c.a, c.b, Random::FractionFromBits(~0u)), c.b);
        const float lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
        for (std::uint32_t top = 0; top < (1u << 24); top += 4099) {
            const float v = Random::RangeFromFraction(c.a, c.b, Random::FractionFromBits(top << 8));
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
        }
    }
}

TEST(RandomIntRange, MapsFedBitsWithRejectionAndNeverTheUpperEnd) {
    struct Case {
        int a, b;
        std::vector<std::uint32_t> bits;
        int expected;
        std::size_t drawn;
    };
    const Case cases[] = {
        // span 3: 2^32 mod 3 == 1, so raw 0 is the one rejected value.
        {0, 3, {0u, 5u}, 2, 2},
        {0, 3, {1u}, 1, 1},
        {0, 3, {0xFFFFFFFFu}, 0, 1},  // the top raw value lands on a, not on b
        {10, 13, {0xFFFFFFFEu}, 12, 1},
        {-5, -2, {4u}, -4, 1},
        // Mirrored: (2, 5], so 5 is possible and 2 is not.
        {5, 2, {3u}, 5, 1},
        {5, 2, {2u}, 3, 1},
        // The whole int range: span 2^32 - 1 rejects raw 0 only.
        {INT_MIN, INT_MAX, {0u, 0xFFFFFFFEu}, INT_MAX - 1, 2},
        {INT_MIN, INT_MAX, {1u}, INT_MIN + 1, 1},
        // Power-of-two spans reject nothing.
        {0, 4, {0u}, 0, 1},
        // Equal ends give a and draw nothing.
        {7, 7, {}, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "[" << c.a << ", " << c.b << ")");
        FedBits feed{c.bits};
        EXPECT_EQ(Random::RangeFromBits(c.a, c.b, feed), c.expected);
        EXPECT_EQ(feed.drawn, c.drawn);
    }
}

TEST(RandomIntRange, DrawsStayInsideTheHalfOpenRange) {
    struct Case {
        int a, b;
    };
    const Case cases[] = {{0, 1}, {0, 2}, {-3, 4}, {10, 7}, {INT_MAX - 2, INT_MAX}, {INT_MIN, INT_MIN + 3}};
    Random random(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "[" << c.a << ", " << c.b << ")");
        const long long lo = c.a < c.b ? c.a : static_cast<long long>(c.b) + 1;
        const long long hi = c.a < c.b ? static_cast<long long>(c.b) - 1 : c.a;
        bool sawLo = false, sawHi = false;
        for (int i = 0; i < 2000; ++i) {
            const int v = random.Range(c.a, c.b);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
            sawLo |= v == lo;
            sawHi |= v == hi;
        }
        EXPECT_TRUE(sawLo && sawHi);
    }
}

TEST(RandomSeed, SameSeedRepeatsDifferentSeedsDiffer) {
    Random a(42), b(42), c(43);
    std::array<std::uint32_t, 16> first{};
    bool differs = false;
    for (std::uint32_t& v : first) {
        v = a.NextBits();
        EXPECT_EQ(v, b.NextBits());
        differs |= v != c.NextBits();
    }
    EXPECT_TRUE(differs);

    a.Seed(42);
    for (std::uint32_t v : first) EXPECT_EQ(a.NextBits(), v);
    EXPECT_EQ(a.seed(), 42u);
}

// Recorded runs are replayed by seed: if these change, every stored seed replays a
// different game. Only change them together with a deliberate generator change.
TEST(RandomSeed, SequenceIsPinned) {
    Random random(12345);
    const std::uint32_t expected[] = {0x7ECEC8F8u, 0x3DB95354u, 0x2BE69234u, 0xC5DFC9A4u};
    for (std::uint32_t v : expected) EXPECT_EQ(random.NextBits(), v);
}

TEST(RandomDistribution, RoughlyUniform) {
    Random random(2024);
    constexpr int DRAWS = 100000;
    constexpr int BUCKETS = 10;
    int ints[BUCKETS] = {};
    int floats[BUCKETS] = {};
    double sum = 0.0;
    for (int i = 0; i < DRAWS; ++i) {
        ++ints[random.Range(0, BUCKETS)];
        const float v = random.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        sum += v;
        ++floats[std::min(static_cast<int>(v * BUCKETS), BUCKETS - 1)];
    }
    for (int i = 0; i < BUCKETS; ++i) {
        EXPECT_NEAR(ints[i], DRAWS / BUCKETS, DRAWS / BUCKETS / 20) << "int bucket " << i;
        EXPECT_NEAR(floats[i], DRAWS / BUCKETS, DRAWS / BUCKETS / 20) << "float bucket " << i;
    }
    EXPECT_NEAR(sum / DRAWS, 0.5, 0.01);
}

}  // namespace
