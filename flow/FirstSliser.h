// A looping progress bar for loading panels: fills one step a frame and starts again.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"

namespace sahm {

class FirstSliser : public ComponentOf<FirstSliser> {
public:
    Ref<Slider> slider;
    Ref<Text> LoadingInfo;

    void OnEnable() override;

private:
    Task fill();
};

}  // namespace sahm
