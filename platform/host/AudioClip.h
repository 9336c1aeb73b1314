// A sound made by the build, as the game hands it to the host to play.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sahm {

// Mono 16-bit samples.
struct AudioClip {
    std::string name;
    int sampleRate = 22050;
    std::vector<std::int16_t> samples;
    double length() const { return sampleRate > 0 ? double(samples.size()) / sampleRate : 0; }
};

}  // namespace sahm
