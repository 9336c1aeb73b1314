/*
 * Stores volume and vibration as integer preferences and applies them when sound or vibration is
 * requested of the host. Play and PlayOneShot both go through start, which keeps the record behind
 * isPlaying in game time, without asking the host.
 */
#include "platform/ui/Media.h"

#include "platform/engine/Engine.h"

#include "platform/host/Host.h"

#include <algorithm>
#include <cmath>

namespace sahm {

namespace {
constexpr const char* kVolumeKey = "Volume";
constexpr const char* kVibrationKey = "Vibration";
}  // namespace

float masterVolume(Engine& engine) {
    return static_cast<float>(std::clamp(engine.prefs.GetInt(kVolumeKey, 100), 0, 100)) / 100.0f;
}

void setMasterVolume(Engine& engine, float volume) {
    // clamp lets NaN through and lround has no defined result for it, so such a value is dropped
    // and the stored volume stays.
    if (!std::isfinite(volume)) return;
    const int hundredths = static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * 100));
    engine.prefs.SetInt(kVolumeKey, hundredths);
    // The host gets the rounded value, the same one masterVolume reads back: 0.456 is stored as 46
    // and sent as 0.46.
    host().setMasterVolume(static_cast<float>(hundredths) / 100.0f);
}

bool vibrationOn(Engine& engine) { return engine.prefs.GetInt(kVibrationKey, 1) != 0; }

void setVibrationOn(Engine& engine, bool on) { engine.prefs.SetInt(kVibrationKey, on ? 1 : 0); }

void vibrate(Engine& engine, int milliseconds) {
    if (vibrationOn(engine)) host().vibrate(milliseconds);
}

bool AudioSource::start(const AudioClip& played) {
    if (!isActiveAndEnabled()) return false;
    ++timesPlayed_;
    lastPlayed_ = played.name;
    playingUntil_ = engine().time().time + played.length();
    // Checked after the record is updated, so a muted source still counts as played and reports
    // isPlaying for the clip's length.
    if (mute) return true;
    // The stored choice, whichever scene the game started in.
    host().setMasterVolume(masterVolume(engine()));
    host().play(played, volume);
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
