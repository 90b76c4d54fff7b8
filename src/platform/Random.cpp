#include "platform/Random.h"

#include <algorithm>
#include <chrono>

namespace {

// PCG32's multiplier and one fixed odd increment: a single stream is enough, the seed
// picks the starting point.
constexpr std::uint64_t PCG_MULTIPLIER = 6364136223846793005ull;
constexpr std::uint64_t PCG_INCREMENT = 1442695040888963407ull;

// Spreads nearby seeds (1, 2, 3...) far apart before they become a state.
std::uint64_t SplitMix64(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

}  // namespace

void Random::Seed(std::uint64_t seed) {
    _seed = seed;
    _state = 0;
    NextBits();
    _state += SplitMix64(seed);
    NextBits();
}

std::uint64_t Random::ClockSeed() {
    const auto wall = std::chrono::system_clock::now().time_since_epoch().count();
    const auto mono = std::chrono::steady_clock::now().time_since_epoch().count();
    return SplitMix64(static_cast<std::uint64_t>(wall)) ^ static_cast<std::uint64_t>(mono);
}

std::uint32_t Random::NextBits() {
    const std::uint64_t old = _state;
    _state = old * PCG_MULTIPLIER + PCG_INCREMENT;
    const auto xorShifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<std::uint32_t>(old >> 59u);
    return (xorShifted >> rot) | (xorShifted << ((0u - rot) & 31u));
}

float Random::RangeFromFraction(float a, float b, float fraction) {
    // Weighted sum instead of a + (b - a) * f: it lands exactly on b at f == 1 and does
    // not overflow when b - a is beyond float range. Rounding may step a hair outside.
    const float v = (1.0f - fraction) * a + fraction * b;
    return std::clamp(v, std::min(a, b), std::max(a, b));
}
