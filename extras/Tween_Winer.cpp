/*
 * Opens in stages linked by callbacks: the title pops, then LevelComplete picks the buttons and
 * slides the back panel in, then the stars pop. Closing stops the wheel and puts everything back
 * for the next opening.
 */
#include "extras/Tween_Winer.h"

#include "extras/ResultPanelTweens.h"
#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/tween/Tween.h"

namespace sahm {

using namespace resultPanel;

void Tween_Winer::OnEnable() {
    titlePop(colorWheel, levelSucess, {-13, 448}, [self = Ref<Tween_Winer>(this)] {
        if (Tween_Winer* panel = self.get()) panel->LevelComplete();
    });
}

void Tween_Winer::LevelComplete() {
    Persistent* state = Persistent::instance(engine());
    Persistent::ClassWide& wide = Persistent::shared(engine());
    // Both conditions must hold; with no Persistent the panel falls back to the Next button.
    const bool roomGame = state && state->play_Method == Persistent::Play_Method::With_Internet &&
                          state->typeChabaka == Persistent::TypeChabaka::OnLine;
    // Written either way, so an ordinary grid clears what a room game left set.
    wide.Reset_Ready = roomGame;
    show(Name_Winer, roomGame);
    show(Reset_Button, roomGame);
    show(Next_Button, !roomGame);
    slideBackPanel(backPanel, {0, -38}, [self = Ref<Tween_Winer>(this)] {
        if (Tween_Winer* panel = self.get()) panel->StarsAnim();
    });
    tween::scale(Logo, 1.0f, 2, {.delay = 0.9, .ease = tween::Ease::OutElastic});
}

void Tween_Winer::StarsAnim() { starsPop({star1, star2, star3}); }

void Tween_Winer::OnDisable() {
    // The wheel turns for ever; left running, the next opening would add a second turn.
    tween::cancel(colorWheel);
    resetToClosed();
}

void Tween_Winer::resetToClosed() {
    show(Replay_Button, false);
    // The choice is made only after the title pop, so a button left on would show through the next
    // one.
    show(Next_Button, false);
    show(Reset_Button, false);
    show(Name_Winer, false);
    moveNow(backPanel, {0, -1595});
    moveNow(levelSucess, {-13, 0});
    scaleNow(levelSucess, 0);
    scaleNow(Logo, 0);
    scaleNow(star1, 0);
    scaleNow(star2, 0);
    scaleNow(star3, 0);
}

}  // namespace sahm
