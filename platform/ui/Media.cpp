#include "platform/ui/Media.h"

#include "platform/engine/Engine.h"

#include <mutex>

namespace sahm {

namespace {
std::mutex outputMutex;
std::shared_ptr<AudioOutput> currentOutput;
}  // namespace

void audio::setOutput(std::shared_ptr<AudioOutput> output) {
    std::lock_guard lock(outputMutex);
    currentOutput = std::move(output);
}

AudioOutput* audio::output() {
    std::lock_guard lock(outputMutex);
    return currentOutput.get();
}

bool AudioSource::start(const AudioClip& played) {
    if (!isActiveAndEnabled()) return false;
    ++timesPlayed_;
    lastPlayed_ = played.name;
    playingUntil_ = engine().time().time + played.length();
    if (!mute)
        if (AudioOutput* out = audio::output()) out->play(played, volume);
    return true;
}

void AudioSource::Play() {
    if (clip) start(*clip);
}

void AudioSource::PlayOneShot(const std::shared_ptr<const AudioClip>& oneShot) {
    if (oneShot) start(*oneShot);
}

void AudioSource::Stop() { playingUntil_ = -1; }

bool AudioSource::isPlaying() const { return playingUntil_ >= 0 && engine().time().time < playingUntil_; }

}  // namespace sahm
