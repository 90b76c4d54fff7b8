// The game's one random generator. (stub)
#pragma once

#include <cstdint>

class Random {
public:
    void Seed(std::uint64_t seed) { _state = seed; }

private:
    std::uint64_t _state = 0;
};
