// The appearance panel marks the current choice of each of its rows.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"

namespace sahm {

class Demarage;

// Every choice button under this object (font, letter colour, theme, single
// colours) has a child "Mark", shown exactly while its choice is the one in
// force: the index last stored under the choice's key, or, before any choice
// was stored, the one the game scene started with. A theme is current while
// all three of its colours are.
class ChoiceMarks : public ComponentOf<ChoiceMarks> {
public:
    Ref<Demarage> demarage;

    void Update() override;
};

}  // namespace sahm
