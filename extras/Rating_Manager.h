// The rating prompt that stands in for the board's home button until the player rates the game.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Controls.h"

namespace sahm {

class Demarage;

// Sits on the rating panel. Either answer gives the home button its normal
// action back; only "rate" is remembered (preference "Rate"), so "later" lets
// the prompt come back the next time the game scene starts. The press of home
// that showed the panel never leaves the grid; the next one does.
class Rating_Manager : public ComponentOf<Rating_Manager> {
public:
    Ref<Button> Home_settingMenu_Horline;
    Ref<Demarage> demarage;

    void Rate();
    void Later();

private:
    void restoreHomeButton();
};

}  // namespace sahm
