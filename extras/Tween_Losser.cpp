/*
 * Plays the panel's opening as a chain of callbacks, from title pop to back panel to stars, each
 * time the object is enabled. Disabling it restores the closed state that the next opening starts
 * from.
 */
#include "extras/Tween_Losser.h"

#include "extras/ResultPanelTweens.h"
#include "platform/tween/Tween.h"

namespace sahm {

using namespace resultPanel;

void Tween_Losser::OnEnable() {
    titlePop(colorWheel, levelSucess, {-13, 448}, [self = Ref<Tween_Losser>(this)] {
        if (Tween_Losser* panel = self.get()) panel->LevelComplete();
    });
}

void Tween_Losser::LevelComplete() {
    slideBackPanel(backPanel, {0, -38}, [self = Ref<Tween_Losser>(this)] {
        if (Tween_Losser* panel = self.get()) panel->StarsAnim();
    });
    // Set at once rather than tweened, so the text appears together with the name and first
    // message.
    scaleNow(Texta, 1);
    show(Name_Winer, true);
    show(Message1, true);
}

void Tween_Losser::StarsAnim() { starsPop({star1, star2, star3}); }

void Tween_Losser::OnDisable() {
    // The wheel turns for ever; left running, the next opening would add a second turn.
    tween::cancel(colorWheel);
    show(Name_Winer, false);
    show(Message1, false);
    show(Message2, false);
    show(Replay_Button, false);
    // Back to where the slide to -38 begins.
    moveNow(backPanel, {0, -1595});
    moveNow(levelSucess, {-13, 0});
    scaleNow(levelSucess, 0);
    scaleNow(Texta, 0);
    scaleNow(star1, 0);
    scaleNow(star2, 0);
    scaleNow(star3, 0);
}

}  // namespace sahm
