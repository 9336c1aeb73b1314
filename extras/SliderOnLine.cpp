/*
 * Feeds the slider on the same object every frame from This_Player's letter counts, with the
 * maximum set before the value.
 */
#include "extras/SliderOnLine.h"

#include "flow/Persistent.h"
#include "platform/engine/Engine.h"

namespace sahm {

void SliderOnLine::OnEnable() { slider = Ref<Slider>(GetComponent<Slider>()); }

void SliderOnLine::Update() {
    Slider* bar = slider.get();
    Persistent* state = Persistent::instance(engine());
    if (!bar || !state) return;
    bar->maxValue = float(state->This_Player.TotalCharacters);
    bar->setValue(float(state->This_Player.TotalCorrectCharacters));
}

}  // namespace sahm
