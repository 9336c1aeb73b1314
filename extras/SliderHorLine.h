// The progress bar of the grid on the board: correct letters out of all.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Controls.h"

namespace sahm {

class SliderHorLine : public ComponentOf<SliderHorLine> {
public:
    Ref<Slider> slider;

    void OnEnable() override;
    void Update() override;
};

}  // namespace sahm
