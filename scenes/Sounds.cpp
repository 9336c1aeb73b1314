/*
 * Builds the game's short sound effects from lists of notes. Each accessor hands its notes to
 * synthesise(), which mixes them as doubles and converts the sum to 16-bit samples. The clip is
 * kept in a function-local static, so the first call does the work and later calls return the same
 * clip.
 */
#include "scenes/Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace sahm::sounds {

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979;

struct Note {
    double frequency;  // Hz; 0 = noise
    double start;      // seconds
    double length;     // seconds
    double volume;     // 0..1
    // Below 1 the pitch falls, above 1 it rises: 1800 Hz with 0.7 ends at 1260 Hz.
    double glide = 1;  // frequency at the end / at the start
};

// Soft-attack, exponentially decaying tones with a quiet octave above, mixed and
// kept below full scale so no clip clicks or clips.
std::shared_ptr<const AudioClip> synthesise(std::string name, std::initializer_list<Note> notes) {
    double total = 0;
    for (const Note& n : notes) total = std::max(total, n.start + n.length);
    // Long enough for the note that ends last, plus one sample so that the buffer is never empty:
    // 0.045 s gives 992 + 1.
    std::vector<double> mix(size_t(total * kRate) + 1, 0.0);
    std::uint32_t noise = 0x12345678u;
    for (const Note& n : notes) {
        const size_t first = size_t(n.start * kRate), count = size_t(n.length * kRate);
        double phase = 0;
        for (size_t i = 0; i < count && first + i < mix.size(); ++i) {
            double t = double(i) / kRate;
            double attack = std::min(1.0, t / 0.004);
            double release = std::min(1.0, (n.length - t) / 0.01);
            // The decay alone still leaves about 2% of the level at the note's end (e^-4); the 10
            // ms release brings that to zero, so the cut makes no click.
            double envelope = attack * std::max(0.0, release) * std::exp(-4.0 * t / n.length);
            double sample;
            if (n.frequency > 0) {
                double f = n.frequency * std::pow(n.glide, t / n.length);
                // Summed step by step because a glide changes f on the way; computing the phase as
                // f * t would bend the pitch too far.
                phase += 2 * kPi * f / kRate;
                sample = std::sin(phase) + 0.25 * std::sin(2 * phase);
            } else {
                noise = noise * 1664525u + 1013904223u;
                // The top 24 bits, scaled to run from -1 to just under 1.
                sample = double(noise >> 8) / double(1u << 23) - 1.0;
            }
            mix[first + i] += n.volume * envelope * sample;
        }
    }
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = kRate;
    clip->samples.reserve(mix.size());
    // The clamp bounds what overlapping notes add up to, so the conversion cannot overflow; 1.0
    // becomes 26213.
    for (double v : mix) clip->samples.push_back(std::int16_t(std::clamp(v, -1.0, 1.0) * 0.8 * 32767));
    return clip;
}

}  // namespace

std::shared_ptr<const AudioClip> keyClick() {
    static const auto clip = synthesise("key", {{1800, 0, 0.045, 0.35, 0.7}, {0, 0, 0.012, 0.15}});
    return clip;
}

std::shared_ptr<const AudioClip> deleteKey() {
    static const auto clip = synthesise("delete", {{660, 0, 0.09, 0.4, 0.6}});
    return clip;
}

std::shared_ptr<const AudioClip> oneCharacter() {
    static const auto clip = synthesise("one-character", {{990, 0, 0.08, 0.4, 1.2}});
    return clip;
}

std::shared_ptr<const AudioClip> questionTap() {
    static const auto clip = synthesise("question", {{1320, 0, 0.05, 0.3, 0.9}});
    return clip;
}

std::shared_ptr<const AudioClip> buttonClick() {
    static const auto clip = synthesise("click", {{1500, 0, 0.04, 0.3, 0.8}, {0, 0, 0.008, 0.1}});
    return clip;
}

std::shared_ptr<const AudioClip> correct() {
    // A rising major third and fifth: C6, E6, G6.
    static const auto clip =
        synthesise("correct", {{1046.5, 0, 0.16, 0.4}, {1318.5, 0.08, 0.18, 0.4}, {1568.0, 0.16, 0.26, 0.45}});
    return clip;
}

std::shared_ptr<const AudioClip> wrong() {
    // The second note starts 20 ms before the first ends, so no gap falls between them.
    static const auto clip = synthesise("wrong", {{311.1, 0, 0.16, 0.45, 0.94}, {233.1, 0.14, 0.22, 0.45, 0.9}});
    return clip;
}

std::shared_ptr<const AudioClip> win() {
    // An arpeggio up the C major chord, closing on a held octave.
    static const auto clip = synthesise("win", {{523.3, 0, 0.2, 0.35},
                                                {659.3, 0.12, 0.2, 0.35},
                                                {784.0, 0.24, 0.2, 0.35},
                                                {1046.5, 0.36, 0.6, 0.4},
                                                {1568.0, 0.36, 0.6, 0.15}});
    return clip;
}

}  // namespace sahm::sounds
