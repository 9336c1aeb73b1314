// The main-menu buttons that depend on the way of playing and on new grids.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"

namespace sahm {

class Menu_Controller : public ComponentOf<Menu_Controller> {
public:
    ObjectRef Play_OnLine;  // the online play button
    ObjectRef Load_Btn;     // the button that loads newly added grids

    // The online button shows only when playing with internet.
    void OnEnable() override;
    // The new-grids button shows when the hosted catalogue's last level or grid
    // differs from the local one (both levels known), hides when both agree.
    void Start() override;
};

}  // namespace sahm
