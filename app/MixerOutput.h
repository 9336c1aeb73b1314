// The sound output over SDL's audio device: mixes the game's clips on a few voices.
#pragma once

#include "platform/host/AudioClip.h"

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace sahm::app {

// The bytes of a mono 16-bit clip in the device's format, rate and channels.
std::vector<std::uint8_t> convertClip(const AudioClip& clip, int frequency, Uint16 format, int channels);

// The game only ever plays short clips over each other, so it mixes them itself
// on SDL's device rather than loading a mixer library and its music decoders.
class MixerOutput {
public:
    // Opens the audio device; nothing (with one line in the log) when there is
    // none, and the game then runs silent.
    static std::shared_ptr<MixerOutput> open();
    ~MixerOutput();
    MixerOutput(const MixerOutput&) = delete;
    MixerOutput& operator=(const MixerOutput&) = delete;

    // Frame thread only, like every AudioSource. When every voice is busy the
    // oldest sound gives way.
    void play(const AudioClip& clip, float volume);

    // The level of the whole mix, 0..1; what is playing follows at once.
    void setMasterVolume(float volume);

    // Mixes the next `count` 16-bit stereo samples of every voice into `out`
    // (what the device is handed; any thread).
    void mixInto(std::int16_t* out, size_t count);

private:
    MixerOutput(SDL_AudioDeviceID device, int frequency);

    // Runs on SDL's audio thread, with the device locked.
    static void SDLCALL fill(void* self, Uint8* stream, int length);

    // What a voice plays: 16-bit stereo samples at the device's rate.
    struct Voice {
        std::vector<std::int16_t> samples;
        size_t position = 0;
        int volume = 0;  // of 256
        std::uint64_t started = 0;
        bool busy() const { return position < samples.size(); }
    };

    SDL_AudioDeviceID device_;
    int frequency_;
    std::vector<Voice> voices_;
    std::uint64_t played_ = 0;
    // Read by the audio thread for every buffer.
    std::atomic<int> master_{256};  // of 256
};

}  // namespace sahm::app
