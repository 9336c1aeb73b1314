/*
 * Handles the two answers to the rating prompt. Both rewire the home button and hide the panel;
 * rating also saves the preference and opens the store link.
 */
#include "extras/Rating_Manager.h"

#include "flow/Demarage.h"
#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/host/Host.h"

namespace sahm {

void Rating_Manager::Rate() {
    engine().prefs.SetString("Rate", "Rated");
    engine().prefs.Save();
    restoreHomeButton();
    if (Persistent* state = Persistent::instance(engine())) host().openLink(state->LinkStore);
    gameObject().SetActive(false);
}

void Rating_Manager::Later() {
    restoreHomeButton();
    gameObject().SetActive(false);
}

void Rating_Manager::restoreHomeButton() {
    Button* home = Home_settingMenu_Horline.get();
    if (!home) return;
    // Everything bound to the button goes first, or the next press would run the old action along
    // with the new one.
    home->onClick.RemoveAllListeners();
    Persistent* state = Persistent::instance(engine());
    // The way out is settled here, when the prompt is answered, not at the press; without a game
    // state it leads to the stages.
    const auto type = state ? state->typeChabaka : Persistent::TypeChabaka::All;
    const bool toMenu = type == Persistent::TypeChabaka::Today || type == Persistent::TypeChabaka::Random;
    // Captures the handle, not a pointer, so a press after the controller has gone does nothing.
    home->onClick.AddListener([d = demarage, toMenu] {
        Demarage* controller = d.get();
        if (!controller) return;
        if (toMenu) controller->Chabaka_To_Menu();
        else controller->Chabaka_To_Stages();
    });
}

}  // namespace sahm
