// The restore panel: reads the player's cloud backup back into the progress on demand.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Graphic.h"

#include <string>

namespace sahm {

class Recuperation : public ComponentOf<Recuperation> {
public:
    ObjectRef SliderObject;  // the waiting indicator
    Ref<Text> text;          // status text
    // "loading..." and "the stages were restored successfully", shaped.
    std::string EnCours = "...ﻞﻴﻤﺤﺘﻟﺍ ﻱﺭﺎﺟ";
    std::string Ok = "ﺡﺎﺠﻨﺑ ﻞﺣﺍﺮﻤﻟﺍ ﻉﺎﺟﺮﺘﺳﺍ ﻢﺗ";

    // The restore button.
    void Load_Data_lost();
    // Hides the panel, 2 s after a restore.
    void Later();
};

}  // namespace sahm
