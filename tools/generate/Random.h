// The generator's own random source: the same seed gives the same grids on every
// machine and standard library, which std::uniform_int_distribution does not promise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace sahm::generate {

class Random {
public:
    explicit Random(uint64_t seed);

    uint64_t next();
    // Uniform in [0, bound); bound 0 gives 0.
    uint64_t below(uint64_t bound);
    // Uniform in [0, 1).
    double unit();
    // A new source whose sequence depends only on this one's seed and `stream`, so
    // grid k of a level comes out the same whatever was drawn for grid k - 1.
    Random fork(uint64_t stream) const;

    template <typename T>
    void shuffle(std::vector<T>& items) {
        for (size_t i = items.size(); i > 1; --i)
            std::swap(items[i - 1], items[below(i)]);
    }

private:
    uint64_t seed_;
    uint64_t state_[4];
};

}  // namespace sahm::generate
