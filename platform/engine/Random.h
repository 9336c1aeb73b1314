// The one seedable source of random numbers for the whole game.
#pragma once

#include <cstdint>

namespace sahm::Random {

// Same seed, same sequence, on every platform.
void seed(std::uint64_t seed);

// An integer in [min, maxExclusive); min itself when the range is empty.
int Range(int min, int maxExclusive);
// A float in [min, max].
float Range(float min, float max);
// A float in [0, 1].
float value();

}  // namespace sahm::Random
