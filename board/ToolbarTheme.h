// The board's menu bar in the colours of the chosen theme.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Graphic.h"

#include <vector>

namespace sahm {

class Demarage;

// Each frame the bar's buttons take the question-cell colour in force, so a
// theme or a single question colour changes the bar with the board.
class ToolbarTheme : public ComponentOf<ToolbarTheme> {
public:
    Ref<Demarage> demarage;
    std::vector<Ref<Image>> buttons;

    void Update() override;
};

}  // namespace sahm
