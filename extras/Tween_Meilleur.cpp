#include "extras/Tween_Meilleur.h"

#include "extras/ResultPanelTweens.h"
#include "platform/engine/GameObject.h"
#include "platform/tween/Tween.h"

namespace sahm {

void Tween_Meilleur::OnEnable() {
    if (GameObject* emblem = BJ.get()) emblemAngle_ = emblem->transform.localRotation;
    tween::rotateAround(BJ, 180, time, {.onComplete = [self = Ref<Tween_Meilleur>(this)] {
                                            if (Tween_Meilleur* panel = self.get()) panel->StarsAnim();
                                        }});
}

void Tween_Meilleur::StarsAnim() {
    resultPanel::starsPop({Star1, Star2, Star3});
    tween::scale(Name, 1.0f, 2, {.delay = 0.2, .ease = tween::Ease::OutElastic});
}

void Tween_Meilleur::OnDisable() {
    // Turning back by the half turn, measured from where the emblem started,
    // also puts it right when the panel closes before the turn has ended.
    tween::cancel(BJ);
    if (GameObject* emblem = BJ.get()) emblem->transform.localRotation = emblemAngle_;
    resultPanel::scaleNow(Star1, 0);
    resultPanel::scaleNow(Star2, 0);
    resultPanel::scaleNow(Star3, 0);
    resultPanel::scaleNow(Name, 0);
}

}  // namespace sahm
