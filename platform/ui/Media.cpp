#include "platform/ui/Media.h"

#include "platform/engine/Engine.h"

#include "platform/host/Host.h"

namespace sahm {

bool AudioSource::start(const AudioClip& played) {
    if (!isActiveAndEnabled()) return false;
    ++timesPlayed_;
    lastPlayed_ = played.name;
    playingUntil_ = engine().time().time + played.length();
    if (!mute) host().play(played, volume);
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
