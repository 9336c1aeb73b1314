// The menu starter of the grid of the week: seven places before the end of the last level that holds seven grids.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"

namespace sahm {

class Demarage;

class playWeak : public ComponentOf<playWeak> {
public:
    Ref<Demarage> demarage;
    ObjectRef stagePanel;
    ObjectRef menuPanel;
    ObjectRef sliderObject;  // the waiting indicator

    void OnEnable() override;

    void PlayWeak();
    // False when no level from 1 upwards holds seven grids.
    bool setupWeak();
    void Go();
};

}  // namespace sahm
