#include "app/MixerOutput.h"

#include "platform/engine/Log.h"

#include <algorithm>
#include <cstring>

namespace sahm::app {

namespace {

// Enough for a key click over a verdict over a celebration.
constexpr int kVoices = 16;

}  // namespace

std::vector<std::uint8_t> convertClip(const AudioClip& clip, int frequency, Uint16 format, int channels) {
    if (clip.samples.empty() || clip.sampleRate <= 0) return {};
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, clip.sampleRate, format, static_cast<Uint8>(channels), frequency) <
        0) {
        Log::error("audio: cannot convert clip \"" + clip.name + "\": " + SDL_GetError());
        return {};
    }
    const size_t sourceBytes = clip.samples.size() * sizeof(std::int16_t);
    cvt.len = static_cast<int>(sourceBytes);
    std::vector<std::uint8_t> bytes(sourceBytes * static_cast<size_t>(std::max(cvt.len_mult, 1)));
    std::memcpy(bytes.data(), clip.samples.data(), sourceBytes);
    if (cvt.needed) {
        cvt.buf = bytes.data();
        if (SDL_ConvertAudio(&cvt) < 0) {
            Log::error("audio: cannot convert clip \"" + clip.name + "\": " + SDL_GetError());
            return {};
        }
        bytes.resize(static_cast<size_t>(cvt.len_cvt));
    } else {
        bytes.resize(sourceBytes);
    }
    return bytes;
}

std::shared_ptr<MixerOutput> MixerOutput::open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::info(std::string("audio: no sound device (") + SDL_GetError() + "); the game runs silent");
        return nullptr;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        Log::info(std::string("audio: no sound device (") + Mix_GetError() + "); the game runs silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    Mix_AllocateChannels(kVoices);
    return std::shared_ptr<MixerOutput>(new MixerOutput(frequency, format, channels));
}

MixerOutput::MixerOutput(int frequency, Uint16 format, int channels)
    : frequency_(frequency), format_(format), channels_(channels), voices_(kVoices) {}

MixerOutput::~MixerOutput() {
    Mix_HaltChannel(-1);
    for (int channel = 0; channel < static_cast<int>(voices_.size()); ++channel) release(channel);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerOutput::release(int channel) {
    Voice& voice = voices_[static_cast<size_t>(channel)];
    if (voice.chunk) Mix_FreeChunk(voice.chunk);
    voice.chunk = nullptr;
    voice.bytes.clear();
}

void MixerOutput::play(const AudioClip& clip, float volume) {
    std::vector<std::uint8_t> bytes = convertClip(clip, frequency_, format_, channels_);
    if (bytes.empty()) return;
    // The oldest sound gives way when every voice is busy.
    int channel = Mix_GroupAvailable(-1);
    if (channel < 0) {
        channel = Mix_GroupOldest(-1);
        if (channel < 0) return;
        Mix_HaltChannel(channel);
    }
    if (channel >= static_cast<int>(voices_.size())) return;
    // The channel is silent now, so the mixer no longer reads what it played.
    release(channel);
    Voice& voice = voices_[static_cast<size_t>(channel)];
    voice.bytes = std::move(bytes);
    voice.chunk = Mix_QuickLoad_RAW(voice.bytes.data(), static_cast<Uint32>(voice.bytes.size()));
    if (!voice.chunk) {
        Log::error("audio: cannot play clip \"" + clip.name + "\": " + Mix_GetError());
        voice.bytes.clear();
        return;
    }
    Mix_Volume(channel, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    if (Mix_PlayChannel(channel, voice.chunk, 0) < 0) Log::error("audio: cannot play clip \"" + clip.name + "\"");
}

}  // namespace sahm::app
