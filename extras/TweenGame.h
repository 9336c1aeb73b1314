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
    // Loads the scene "Main Menu", or quits where there is no such scene.
    void LoadMainMenu();
};

}  // namespace sahm
