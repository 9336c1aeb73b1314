// The progress bar of the player's own entry in a room: correct letters out of all.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Controls.h"

namespace sahm {

class SliderOnLine : public ComponentOf<SliderOnLine> {
public:
    Ref<Slider> slider;

    void OnEnable() override;
    void Update() override;
};

}  // namespace sahm
