/*
 * Flips one sound flag shared across the engine, where 0 means sound on and 1 off, and saves each
 * change. In button form it then redraws the picture to match.
 */
#include "extras/SoundManager.h"

#include "flow/Demarage.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Controls.h"

namespace sahm {

void SoundManager::Start() { Stat(); }

void SoundManager::Stat() {
    if (CommandeWithToggle) return;
    auto* picture = GetComponent<Image>();
    if (!picture) return;
    const int32_t sound = Demarage::shared(engine()).Sound;
    if (sound == 1) picture->sprite = Off;
    else if (sound == 0) picture->sprite = On;
}

void SoundManager::SoundManagerr() {
    int32_t& sound = Demarage::shared(engine()).Sound;
    if (CommandeWithToggle) {
        const auto* toggle = GetComponent<Toggle>();
        sound = toggle && toggle->isOn() ? 0 : 1;
        engine().prefs.SetInt("Sounda", sound);
        return;
    }
    // Whatever is not 1 becomes 1, so 0 turns to off.
    sound = sound == 1 ? 0 : 1;
    engine().prefs.SetInt("Sounda", sound);
    Stat();
}

}  // namespace sahm
