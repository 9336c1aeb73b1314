#include "ads/Tween_Ads.h"

#include "platform/engine/GameObject.h"
#include "platform/tween/Tween.h"

namespace sahm {

namespace {

constexpr double kPopSeconds = 0.5;

void popIn(const ObjectRef& button) { tween::scale(button, 1.0f, kPopSeconds, {.ease = tween::Ease::Spring}); }

}  // namespace

void Tween_Ads::OnEnable() {
    popIn(store);
    next_ = Invoke([this] { App1_Controller(); }, delais);
}

void Tween_Ads::App1_Controller() {
    popIn(app1);
    next_ = Invoke([this] { App2_Controller(); }, kPopSeconds);
}

void Tween_Ads::App2_Controller() {
    next_ = 0;
    popIn(app2);
}

void Tween_Ads::OnDisable() {
    // Delayed calls and tweens outlive the panel's showing; stopped here, none
    // of them can pop a button of a closed panel or undo the reset below.
    if (next_) CancelInvoke(next_);
    next_ = 0;
    for (const ObjectRef& button : {store, app1, app2}) {
        tween::cancel(button);
        if (GameObject* o = button.get()) o->transform.localScale = {0, 0};
    }
}

}  // namespace sahm
