// The menu starter of a random grid: any level, any grid but the first and the grid of the day.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"

namespace sahm {

class Demarage;

class Play_Random : public ComponentOf<Play_Random> {
public:
    Ref<Demarage> demarage;
    ObjectRef menuPanel;
    ObjectRef stagePanel;

    void PlayRandom();
    // False when the drawn level holds no grid.
    bool setupRandom();
    void Go();
};

}  // namespace sahm
