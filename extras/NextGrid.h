// "Next" on a solved grid's celebration: the way the home button leads, then on to the next grid.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Controls.h"

namespace sahm {

class Demarage;

// The press leaves the solved board as the home button would (the rating
// prompt when it is due; otherwise the stage list, whose count-up opens the
// next stage and may show an advertisement). Once that is over the next
// stage's grid opens as its button would open it. Grids not played from the
// stage list have no next one: the press only leaves.
class NextGrid : public ComponentOf<NextGrid> {
public:
    Ref<Demarage> demarage;
    Ref<Button> homeButton;
    ObjectRef celebration;

    void Next();
    void Update() override;

    bool pending() const { return pending_; }

private:
    bool pending_ = false;
    int32_t from_ = -1;  // the grid that was solved
};

}  // namespace sahm
