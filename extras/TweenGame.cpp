/*
 * Runs the quit confirmation as overlapping scale and move tweens. Awake shrinks everything to
 * nothing and Start grows the quit button and game text. Asking to quit swaps that button for the
 * panel; No swaps them back, and Yes shrinks the rest and then changes scene.
 */
#include "extras/TweenGame.h"

#include "extras/ResultPanelTweens.h"
#include "platform/engine/Engine.h"
#include "platform/tween/Tween.h"

namespace sahm {

using tween::Ease;

namespace {

constexpr double kSeconds = 0.5;

void scaleTo(const ObjectRef& object, float to, double delay, Ease ease, std::function<void()> done = {}) {
    tween::scale(object, to, kSeconds, {.delay = delay, .ease = ease, .onComplete = std::move(done)});
}

}  // namespace

void TweenGame::Awake() {
    for (const ObjectRef& object : {yesOrNoPanel, yesBtn, noBtn, quitBtn, gameText}) resultPanel::scaleNow(object, 0);
}

void TweenGame::Start() {
    scaleTo(quitBtn, 1, 0, Ease::OutCirc);
    scaleTo(gameText, 1, 0, Ease::OutCirc);
}

void TweenGame::QuitButton() { PanelEnable(); }

void TweenGame::PanelEnable() {
    scaleTo(quitBtn, 0, 0, Ease::OutCirc);
    tween::moveLocal(yesOrNoPanel, {0, 0}, kSeconds, {.ease = Ease::OutCirc});
    tween::scale(yesOrNoPanel, Vec2{2, 2}, kSeconds, {.ease = Ease::OutCirc});
    // The answers follow the panel in, ending at 0.3 + 0.5 = 0.8 s and 0.9 s.
    scaleTo(yesBtn, 1.5f, 0.3, Ease::OutCirc);
    scaleTo(noBtn, 1.5f, 0.4, Ease::OutCirc);
}

void TweenGame::YesButton() {
    scaleTo(gameText, 0, 0, Ease::OutCirc);
    scaleTo(yesBtn, 0, 0, Ease::OutCirc);
    scaleTo(noBtn, 0, 0.1, Ease::OutCirc);
    // The scene changes only when this tween ends, at 0.1 + 0.5 = 0.6 s, by which time the other
    // three are done too.
    scaleTo(yesOrNoPanel, 0, 0.1, Ease::InQuart, [self = Ref<TweenGame>(this)] {
        if (TweenGame* game = self.get()) game->LoadMainMenu();
    });
}

void TweenGame::NoButton() {
    scaleTo(yesBtn, 0, 0.1, Ease::OutCirc);
    scaleTo(noBtn, 0, 0, Ease::OutCirc);
    tween::moveLocal(yesOrNoPanel, {0, -615}, kSeconds, {.delay = 0.1, .ease = Ease::InQuart});
    scaleTo(yesOrNoPanel, 0, 0.1, Ease::InQuart);
    // Waits until the panel has gone, at 0.6 s.
    scaleTo(quitBtn, 1, 0.7, Ease::OutCirc);
}

void TweenGame::LoadMainMenu() { engine().scenes.LoadScene("Main Menu"); }

}  // namespace sahm
