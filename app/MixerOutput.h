// The sound output over SDL2_mixer: plays the game's clips on the audio device.
#pragma once

#include "platform/host/AudioClip.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace sahm::app {

// The bytes of a mono 16-bit clip in the device's format, rate and channels.
std::vector<std::uint8_t> convertClip(const AudioClip& clip, int frequency, Uint16 format, int channels);

class MixerOutput {
public:
    // Opens the audio device; nothing (with one line in the log) when there is
    // none, and the game then runs silent.
    static std::shared_ptr<MixerOutput> open();
    ~MixerOutput();
    MixerOutput(const MixerOutput&) = delete;
    MixerOutput& operator=(const MixerOutput&) = delete;

    // Frame thread only, like every AudioSource.
    void play(const AudioClip& clip, float volume);

private:
    MixerOutput(int frequency, Uint16 format, int channels);

    // What each mixing channel plays; freed once the channel is free again.
    struct Voice {
        Mix_Chunk* chunk = nullptr;
        std::vector<std::uint8_t> bytes;
    };
    void release(int channel);

    int frequency_;
    Uint16 format_;
    int channels_;
    std::vector<Voice> voices_;
};

}  // namespace sahm::app
