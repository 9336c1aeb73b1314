/*
 * Opens the panel once per object, since it begins in Start: title, then back panel with buttons
 * and counters, then stars.
 */
#include "extras/uitween.h"

#include "extras/ResultPanelTweens.h"
#include "platform/tween/Tween.h"

namespace sahm {

using tween::Ease;

void uitween::Start() {
    resultPanel::titlePop(colorWheel, levelSuccess, {-30, 747}, [self = Ref<uitween>(this)] {
        if (uitween* panel = self.get()) panel->LevelComplete();
    });
}

void uitween::LevelComplete() {
    resultPanel::slideBackPanel(backPanel, {0, -267}, [self = Ref<uitween>(this)] {
        if (uitween* panel = self.get()) panel->StarsAnim();
    });
    tween::scale(homeButton, 1.0f, 2, {.delay = 0.8, .ease = Ease::OutElastic});
    tween::scale(replayButton, 1.0f, 2, {.delay = 0.9, .ease = Ease::OutElastic});
    // The counters fade in 0.1 s apart, the last done at 1.2 + 0.5 = 1.7 s, before the buttons
    // settle.
    tween::alpha(score, 1, 0.5, {.delay = 1});
    tween::alpha(coins, 1, 0.5, {.delay = 1.1});
    tween::alpha(gems, 1, 0.5, {.delay = 1.2});
}

void uitween::StarsAnim() { resultPanel::starsPop({star1, star2, star3}); }

}  // namespace sahm
