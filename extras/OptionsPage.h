// The main menu's options page: the master volume slider and the vibration switch, kept as preferences.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/host/AudioClip.h"

#include <memory>

namespace sahm {

class AudioSource;
class Slider;
class Text;
class Toggle;

class OptionsPage : public ComponentOf<OptionsPage> {
public:
    Ref<Slider> volumeSlider;   // 0..1
    Ref<Text> volumeValue;      // the level in per cent; may be none
    Ref<Toggle> vibrToggle;
    Ref<Text> vibrState;        // "on" or "off" in words; may be none
    Ref<AudioSource> source;    // plays `sample` at the level chosen; may be none
    std::shared_ptr<const AudioClip> sample;

    // The controls show the stored choices each time the page opens.
    void OnEnable() override;

    // Bound to the controls' value changes.
    void VolumeChanged(float volume);
    void VibrationChanged(bool on);

    // Shortest time between two samples while the slider is dragged.
    static constexpr double kSampleGap = 0.15;
    // The buzz that lets the player feel the switch turned on.
    static constexpr int kTasteMilliseconds = 60;

private:
    void showVolume(float volume);
    void showVibration(bool on);
    double sampledAt_ = -1;
};

}  // namespace sahm
