#include "platform/engine/Random.h"

#include <mutex>
#include <random>

namespace sahm::Random {

namespace {

std::mutex generatorMutex;

std::mt19937_64& generator() {
    static std::mt19937_64 g{std::random_device{}()};
    return g;
}

// A uniform draw below `span` (> 0) without the bias of a plain modulo; the
// standard distributions differ between libraries, which would break seeds.
std::uint64_t below(std::uint64_t span) {
    std::lock_guard lock(generatorMutex);
    std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t draw;
    do draw = generator()();
    while (draw >= limit);
    return draw % span;
}

}  // namespace

void seed(std::uint64_t value) {
    std::lock_guard lock(generatorMutex);
    generator().seed(value);
}

int Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(below(span)));
}

float value() {
    constexpr std::uint64_t steps = (1u << 24) - 1;
    return static_cast<float>(below(steps + 1)) / static_cast<float>(steps);
}

float Range(float min, float max) { return min + (max - min) * value(); }

}  // namespace sahm::Random
