// The menu starter of the grid of the day: the last grid of the last level.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"

namespace sahm {

class Demarage;

class playToday : public ComponentOf<playToday> {
public:
    Ref<Demarage> demarage;
    ObjectRef menuPanel;
    ObjectRef stagePanel;

    void PlayToday();
    // False when the catalogue holds no grid to pick.
    bool setupToday();
    void Go();
};

}  // namespace sahm
