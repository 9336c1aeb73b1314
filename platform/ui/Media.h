// Animator switch and audio sources; the front-end turns them into motion and sound.
#pragma once

#include "platform/engine/Component.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sahm {

// Plays a named animation of its object while enabled; the game only ever
// switches it on and off and names the state to show.
class Animator : public ComponentOf<Animator> {
public:
    std::string state;  // the animation shown while enabled
    void Play(std::string stateName) { state = std::move(stateName); }
};

// A sound made by the build: mono 16-bit samples.
struct AudioClip {
    std::string name;
    int sampleRate = 22050;
    std::vector<std::int16_t> samples;
    double length() const { return sampleRate > 0 ? double(samples.size()) / sampleRate : 0; }
};

// Where played clips go: the front-end mixes them; headless runs drop them.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void play(const AudioClip& clip, float volume) = 0;
};

namespace audio {
// The process-wide output; none (the default) plays nothing.
void setOutput(std::shared_ptr<AudioOutput> output);
AudioOutput* output();
}  // namespace audio

class AudioSource : public ComponentOf<AudioSource> {
public:
    std::shared_ptr<const AudioClip> clip;
    float volume = 1;
    bool mute = false;

    // A disabled source, or one on an inactive object, plays nothing.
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
