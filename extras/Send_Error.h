// The report notice of the settings menu: 3 s after it shows, the next question tap picks the question to report.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"

namespace sahm {

class Send_Error : public ComponentOf<Send_Error> {
public:
    ObjectRef Setting_panel;  // the settings panel to close

    void OnEnable() override;
    void OnDisable() override;
    // Arms the question choice, hides the notice and the settings panel.
    void later();
};

}  // namespace sahm
