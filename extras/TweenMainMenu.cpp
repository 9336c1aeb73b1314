/*
 * Moves the menu between its main buttons and its options page by scaling objects between 0 and 1
 * with staggered delays. The two pages are separate groups: the incoming group is switched on
 * before its tweens start, and the outgoing one is switched off by the callback of the last tween.
 * Starting the game and quitting likewise wait for the back panel, the last to shrink.
 */
#include "extras/TweenMainMenu.h"

#include "extras/ResultPanelTweens.h"
#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/host/Host.h"
#include "platform/tween/Tween.h"

namespace sahm {

using tween::Ease;

namespace {

void grow(const ObjectRef& object, double seconds, double delay, std::function<void()> done = {}) {
    tween::scale(object, 1.0f, seconds, {.delay = delay, .ease = Ease::OutCirc, .onComplete = std::move(done)});
}

void shrink(const ObjectRef& object, double seconds, double delay, Ease ease, std::function<void()> done = {}) {
    tween::scale(object, 0.0f, seconds, {.delay = delay, .ease = ease, .onComplete = std::move(done)});
}

}  // namespace

void TweenMainMenu::Awake() {
    resultPanel::show(playObjects, true);
    resultPanel::show(optionsObjects, false);
    // Starts both pages at scale 0, so whichever opens first has something to grow from.
    for (const ObjectRef& object : {PlayButton, OptionsButton, QuitButton, volumeSlider, vibrToggle, backButton, BackPanel})
        resultPanel::scaleNow(object, 0);
    StartTween();
}

void TweenMainMenu::StartTween() {
    grow(BackPanel, 0.9, 0.3);
    grow(PlayButton, 0.7, 0.6);
    grow(OptionsButton, 0.7, 0.7);
    grow(QuitButton, 0.7, 0.8);
}

void TweenMainMenu::Play() { PlayTween(); }

void TweenMainMenu::PlayTween() {
    shrink(PlayButton, 0.6, 0, Ease::InQuart);
    shrink(OptionsButton, 0.6, 0.1, Ease::InQuart);
    shrink(QuitButton, 0.6, 0.2, Ease::InQuart);
    // Starts last and ends last, at 0.3 + 0.6 = 0.9 s, so the game loads after the buttons have
    // gone.
    shrink(BackPanel, 0.6, 0.3, Ease::InQuart, [self = Ref<TweenMainMenu>(this)] {
        if (TweenMainMenu* menu = self.get()) menu->LoadGame();
    });
}

void TweenMainMenu::Options() {
    resultPanel::show(optionsObjects, true);
    OptionsTween();
}

void TweenMainMenu::OptionsTween() {
    shrink(PlayButton, 0.6, 0, Ease::InQuart);
    shrink(OptionsButton, 0.6, 0.1, Ease::InQuart);
    shrink(QuitButton, 0.6, 0.2, Ease::InQuart);
    grow(volumeSlider, 0.6, 0.5);
    grow(vibrToggle, 0.6, 0.6);
    // Ends at 0.7 + 0.6 = 1.3 s. The main buttons finish shrinking at 0.8 s, so hiding their group
    // then cuts nothing short. The back panel stays up for both pages.
    grow(backButton, 0.6, 0.7, [self = Ref<TweenMainMenu>(this)] {
        if (TweenMainMenu* menu = self.get()) menu->playOptionsTrue();
    });
}

void TweenMainMenu::Back() {
    // The options page left this group switched off, and its buttons must be active to be seen
    // growing.
    resultPanel::show(playObjects, true);
    shrink(volumeSlider, 0.6, 0.1, Ease::InQuart);
    shrink(vibrToggle, 0.6, 0.2, Ease::InQuart);
    shrink(backButton, 0.6, 0.3, Ease::InQuart);
    grow(PlayButton, 0.7, 0.6);
    grow(OptionsButton, 0.7, 0.7);
    // Ends at 0.8 + 0.7 = 1.5 s, well after the options have shrunk at 0.9 s.
    grow(QuitButton, 0.7, 0.8, [self = Ref<TweenMainMenu>(this)] {
        if (TweenMainMenu* menu = self.get()) menu->OptionsActivateFalse();
    });
}

void TweenMainMenu::Quit() { QuitTween(); }

void TweenMainMenu::QuitTween() {
    shrink(QuitButton, 0.3, 0, Ease::Linear);
    shrink(OptionsButton, 0.3, 0.1, Ease::Linear);
    shrink(PlayButton, 0.3, 0.2, Ease::Linear);
    // The quit itself waits for this, at 0.3 + 0.3 = 0.6 s.
    shrink(BackPanel, 0.3, 0.3, Ease::Linear, [self = Ref<TweenMainMenu>(this)] {
        if (TweenMainMenu* menu = self.get()) menu->QuitGame();
    });
}

void TweenMainMenu::MainMenu() {
    PlayTween();
    engine().scenes.LoadScene("Main Menu");
}

void TweenMainMenu::LoadGame() { engine().scenes.LoadScene("Game"); }

void TweenMainMenu::playOptionsTrue() { resultPanel::show(playObjects, false); }

void TweenMainMenu::OptionsActivateFalse() { resultPanel::show(optionsObjects, false); }

void TweenMainMenu::QuitGame() {
    host().quit();
    Log::info("Game Quit");
}

}  // namespace sahm
