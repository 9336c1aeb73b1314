/*
 * Keeps the options controls and the stored preferences in step. Opening the page loads the stored
 * values into the controls; a change made there is stored, shown as text and answered with a
 * sample sound or a buzz.
 */
#include "extras/OptionsPage.h"

#include "flow/Demarage.h"
#include "platform/engine/Engine.h"
#include "platform/shaper/Shaper.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Media.h"

#include <cmath>
#include <string>

namespace sahm {

void OptionsPage::OnEnable() {
    const float volume = masterVolume(engine());
    // Set without notifying, so opening the page neither stores the volume again nor plays the
    // sample.
    if (Slider* slider = volumeSlider.get()) slider->setValueWithoutNotify(volume);
    showVolume(volume);
    const bool on = vibrationOn(engine());
    if (Toggle* toggle = vibrToggle.get()) toggle->setIsOnWithoutNotify(on);
    showVibration(on);
}

void OptionsPage::VolumeChanged(float volume) {
    setMasterVolume(engine(), volume);
    // Read back after storing, so the label shows the level actually in force.
    showVolume(masterVolume(engine()));
    // The player hears the level being chosen, but a drag is not a drumroll;
    // with the sound switched off nothing plays, as everywhere in the game.
    const double now = engine().time().time;
    AudioSource* player = source.get();
    if (!player || !sample || Demarage::shared(engine()).Sound != 0) return;
    // A negative time means nothing has played yet. After a sample at 10.00 s, a change at 10.10 s
    // is silent and one at 10.16 s plays.
    if (sampledAt_ >= 0 && now - sampledAt_ < kSampleGap) return;
    sampledAt_ = now;
    player->PlayOneShot(sample);
}

void OptionsPage::VibrationChanged(bool on) {
    setVibrationOn(engine(), on);
    showVibration(on);
    if (on) vibrate(engine(), kTasteMilliseconds);
}

void OptionsPage::showVolume(float volume) {
    // Rounded to the nearest whole per cent: 0.456 shows as 46%.
    if (Text* text = volumeValue.get()) text->text = std::to_string(std::lround(volume * 100)) + "%";
}

void OptionsPage::showVibration(bool on) {
    if (Text* text = vibrState.get()) text->text = shape(on ? "يعمل" : "متوقف");
}

}  // namespace sahm
