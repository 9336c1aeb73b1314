/*
 * Copies the current grid's letter counts from the player's saved data to the slider on the same
 * object, every frame.
 */
#include "extras/SliderHorLine.h"

#include "flow/Demarage.h"
#include "flow/Persistent.h"
#include "platform/engine/Engine.h"

namespace sahm {

void SliderHorLine::OnEnable() { slider = Ref<Slider>(GetComponent<Slider>()); }

void SliderHorLine::Update() {
    Slider* bar = slider.get();
    Persistent* state = Persistent::instance(engine());
    if (!bar || !state) return;
    const Demarage::ClassWide& wide = Demarage::shared(engine());
    const auto& levels = state->playerData.levelInfos;
    // The negative test comes first, since a cast of -1 to size_t would be a huge number. With no
    // valid level or grid the bar keeps its last value.
    if (wide.LevelNumber < 0 || size_t(wide.LevelNumber) >= levels.size()) return;
    const auto& grids = levels[wide.LevelNumber].chabakaInfos;
    if (wide.ChabakaNumber < 0 || size_t(wide.ChabakaNumber) >= grids.size()) return;
    const ChabakaInfo& record = grids[wide.ChabakaNumber];
    // The range is set before the value: 30 correct letters of 40 give a maximum of 40, then a
    // value of 30.
    bar->maxValue = float(record.TotalCharacters);
    bar->setValue(float(record.TotalCorrectCharacters));
}

}  // namespace sahm
