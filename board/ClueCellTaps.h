// A tap on a question cell outside its clue texts goes to the nearest clue.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Controls.h"

#include <vector>

namespace sahm {

class CareauxQuestionsManager;

// Sits on a question cell. Clue texts keep some room from the cell's edges
// and from the line between stacked clues; a tap that lands in that room is
// still meant for a clue: the one whose text is nearest.
class ClueCellTaps : public ComponentOf<ClueCellTaps>, public PointerClickHandler {
public:
    std::vector<Ref<CareauxQuestionsManager>> clues;  // top to bottom

    void OnPointerClick(const PointerEvent& event) override;
    bool acceptsPointer() const override { return isActiveAndEnabled(); }
};

}  // namespace sahm
