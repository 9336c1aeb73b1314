#include "app/MixerOutput.h"

#include "platform/engine/Log.h"

#include <algorithm>
#include <cmath>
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
    SDL_AudioSpec wanted{};
    wanted.freq = 44100;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = fill;
    // The voices come to the callback through `userdata`, set once the output
    // exists; the device stays paused until then.
    auto output = std::shared_ptr<MixerOutput>(new MixerOutput(0, wanted.freq));
    wanted.userdata = output.get();
    SDL_AudioSpec obtained{};
    // Any rate will do (the clips are converted to it); the format and channels
    // SDL converts for us, so the mixing below only ever sees 16-bit stereo.
    const SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        Log::info(std::string("audio: no sound device (") + SDL_GetError() + "); the game runs silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    output->device_ = device;
    output->frequency_ = obtained.freq;
    SDL_PauseAudioDevice(device, 0);
    return output;
}

MixerOutput::MixerOutput(SDL_AudioDeviceID device, int frequency)
    : device_(device), frequency_(frequency), voices_(kVoices) {}

MixerOutput::~MixerOutput() {
    if (device_) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SDLCALL MixerOutput::fill(void* self, Uint8* stream, int length) {
    static_cast<MixerOutput*>(self)->mixInto(reinterpret_cast<std::int16_t*>(stream),
                                             static_cast<size_t>(length) / sizeof(std::int16_t));
}

void MixerOutput::mixInto(std::int16_t* out, size_t count) {
    // SDL's device lock is recursive: the audio thread already holds it here.
    SDL_LockAudioDevice(device_);
    const int master = master_.load(std::memory_order_relaxed);
    for (size_t i = 0; i < count; ++i) {
        int sum = 0;
        for (Voice& voice : voices_)
            if (voice.busy()) sum += voice.samples[voice.position++] * voice.volume / 256;
        out[i] = static_cast<std::int16_t>(std::clamp(sum * master / 256, -32768, 32767));
    }
    SDL_UnlockAudioDevice(device_);
}

void MixerOutput::setMasterVolume(float volume) {
    master_.store(static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * 256)), std::memory_order_relaxed);
}

void MixerOutput::play(const AudioClip& clip, float volume) {
    const std::vector<std::uint8_t> bytes = convertClip(clip, frequency_, AUDIO_S16SYS, 2);
    if (bytes.empty()) return;
    std::vector<std::int16_t> samples(bytes.size() / sizeof(std::int16_t));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(std::int16_t));
    SDL_LockAudioDevice(device_);
    // A free voice, or else the one playing the oldest sound.
    Voice* chosen = &voices_.front();
    for (Voice& voice : voices_) {
        if (!voice.busy()) {
            chosen = &voice;
            break;
        }
        if (voice.started < chosen->started) chosen = &voice;
    }
    // What the voice played is freed after the lock, off the audio thread's way.
    samples.swap(chosen->samples);
    chosen->position = 0;
    chosen->volume = static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * 256));
    chosen->started = ++played_;
    SDL_UnlockAudioDevice(device_);
}

}  // namespace sahm::app
