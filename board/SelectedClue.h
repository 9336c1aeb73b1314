// The selected question shown in full above its answer preview, and its cell marked on the board.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Graphic.h"

namespace sahm {

class InstintiateCareaux;

// A clue too long for its cell is cut short there; while it is selected its
// whole text stands here, where it is read with the answer being typed.
class SelectedClue : public ComponentOf<SelectedClue> {
public:
    Ref<InstintiateCareaux> board;
    ObjectRef preview;    // the answer preview panel: the clue shows while it does
    Ref<Text> clueText;   // the full text of the selected question
    ObjectRef highlight;  // laid over the selected question on the board

    void Update() override;
};

}  // namespace sahm
