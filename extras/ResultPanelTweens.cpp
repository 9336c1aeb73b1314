/*
 * Holds the timed animations of the result panels and the resets that undo them. The animations
 * are only queued here and the calls return at once; callers chain the next stage through the
 * completion callbacks.
 */
#include "extras/ResultPanelTweens.h"

#include "platform/engine/GameObject.h"
#include "platform/tween/Tween.h"

namespace sahm::resultPanel {

using tween::Ease;

void titlePop(const ObjectRef& colorWheel, const ObjectRef& title, Vec2 titlePlace, std::function<void()> levelComplete) {
    tween::rotateAround(colorWheel, -360, 10, {.loop = tween::Loop::Restart});
    // Runs from 0.5 s to 2.5 s.
    tween::scale(title, 1.5f, 2, {.delay = 0.5, .ease = Ease::OutElastic, .onComplete = std::move(levelComplete)});
    // Runs from 2 s to 2.7 s, so the title is already moving when levelComplete is called.
    tween::moveLocal(title, titlePlace, 0.7, {.delay = 2, .ease = Ease::InOutCubic});
    // Starts at 1.7 s, before the pop has ended, and finishes at 3.7 s.
    tween::scale(title, 1.0f, 2, {.delay = 1.7, .ease = Ease::InOutCubic});
}

void starsPop(std::initializer_list<ObjectRef> stars) {
    double delay = 0;
    for (const ObjectRef& star : stars) {
        // The delay grows by 0.1 s for each star: the third starts at 0.2 s and ends at 2.2 s.
        tween::scale(star, 1.0f, 2, {.delay = delay, .ease = Ease::OutElastic});
        delay += 0.1;
    }
}

void slideBackPanel(const ObjectRef& backPanel, Vec2 place, std::function<void()> then) {
    // The callback comes 1.2 s after the call: 0.5 s of delay and 0.7 s of sliding.
    tween::moveLocal(backPanel, place, 0.7, {.delay = 0.5, .ease = Ease::OutCirc, .onComplete = std::move(then)});
}

void show(const ObjectRef& object, bool visible) {
    if (GameObject* o = object.get()) o->SetActive(visible);
}

void scaleNow(const ObjectRef& object, float scale) {
    tween::cancel(object);
    if (GameObject* o = object.get()) o->transform.localScale = {scale, scale};
}

void moveNow(const ObjectRef& object, Vec2 place) {
    tween::cancel(object);
    if (GameObject* o = object.get()) o->transform.anchoredPosition = place;
}

}  // namespace sahm::resultPanel
