// The main menu's buttons and its options page, popping in and out.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"

namespace sahm {

class TweenMainMenu : public ComponentOf<TweenMainMenu> {
public:
    ObjectRef PlayButton;
    ObjectRef OptionsButton;
    ObjectRef QuitButton;
    ObjectRef volumeSlider;
    ObjectRef vibrToggle;
    ObjectRef backButton;
    ObjectRef BackPanel;
    ObjectRef playObjects;
    ObjectRef optionsObjects;

    void Awake() override;

    // Buttons.
    void Play();
    void Options();
    void Back();
    void Quit();
    void MainMenu();

    void StartTween();
    void PlayTween();
    void OptionsTween();
    void QuitTween();

    // Run when the last tween of a switch ends.
    void LoadGame();
    void playOptionsTrue();
    void OptionsActivateFalse();
    void QuitGame();
};

}  // namespace sahm
