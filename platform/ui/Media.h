// Animator switch and audio sources; the front-end turns them into motion and sound.
#pragma once

#include "platform/engine/Component.h"
#include "platform/host/AudioClip.h"

#include <memory>
#include <string>

namespace sahm {

class Engine;

// The player's choices that every sound and buzz obeys, kept as preferences:
// "Volume", the master volume in hundredths (missing = 100, full), and
// "Vibration" (1 on, 0 off; missing = on).
float masterVolume(Engine& engine);
// Clamped to 0..1, stored, and handed to the host so what plays follows.
void setMasterVolume(Engine& engine, float volume);
bool vibrationOn(Engine& engine);
void setVibrationOn(Engine& engine, bool on);
// A buzz of the device through the host, only while the player allows it.
void vibrate(Engine& engine, int milliseconds);

// Plays a named animation of its object while enabled; the game only ever
// switches it on and off and names the state to show.
class Animator : public ComponentOf<Animator> {
public:
    std::string state;  // the animation shown while enabled
    void Play(std::string stateName) { state = std::move(stateName); }
};

class AudioSource : public ComponentOf<AudioSource> {
public:
    std::shared_ptr<const AudioClip> clip;
    float volume = 1;
    bool mute = false;

    // A disabled source, or one on an inactive object, plays nothing; the host
    // makes the sound.
    void Play();
    void PlayOneShot(const std::shared_ptr<const AudioClip>& oneShot);
    void Stop();
    // True until the last clip started has had its length of game time.
    bool isPlaying() const;

    // What was played, for tests and the sound switch checks.
    int timesPlayed() const { return timesPlayed_; }
    std::string lastPlayed() const { return lastPlayed_; }

private:
    bool start(const AudioClip& clip);
    int timesPlayed_ = 0;
    std::string lastPlayed_;
    double playingUntil_ = -1;
};

}  // namespace sahm
