// The game scene's quit confirmation: the quit button and the yes-or-no panel.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"

namespace sahm {

class TweenGame : public ComponentOf<TweenGame> {
public:
    ObjectRef yesOrNoPanel;
    ObjectRef yesBtn;
    ObjectRef noBtn;
    ObjectRef quitBtn;
    ObjectRef gameText;

    void Awake() override;
    void Start() override;

    // Buttons.
    void QuitButton();
    void YesButton();
    void NoButton();

    void PanelEnable();
    // Leaves for the title screen, whose own quit ends the game.
    void LoadMainMenu();
};

}  // namespace sahm
