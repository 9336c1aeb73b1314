/*
 * Turns one 64-bit seed into four words of state and steps them once per raw draw. Bounded and
 * fractional draws reshape such a raw draw, while fork starts again from the kept seed and leaves
 * the state alone.
 */
#include "tools/generate/Random.h"

namespace sahm::generate {

namespace {

uint64_t splitMix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// k must lie in 1 to 63, since a shift by 64 is undefined.
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

Random::Random(uint64_t seed) : seed_(seed) {
    uint64_t x = seed;
    for (auto& word : state_) word = splitMix(x);
}

// xoshiro256**
uint64_t Random::next() {
    const uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
}

uint64_t Random::below(uint64_t bound) {
    if (bound == 0) return 0;
    // Rejection keeps every value equally likely.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    // limit is a multiple of bound, so every remainder is equally frequent below it: bound 10
    // redraws only the top six values.
    uint64_t value;
    do value = next();
    while (value >= limit);
    return value % bound;
}

double Random::unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

Random Random::fork(uint64_t stream) const {
    uint64_t x = seed_ ^ (stream * 0xd1b54a32d192ed03ULL);
    return Random(splitMix(x));
}

}  // namespace sahm::generate
