#include "board/PanZoom.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/Input.h"

#include <algorithm>
#include <cmath>

namespace sahm {

namespace {

float distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

Vec2 PanZoom::referenceScale() const {
    const GameObject* reference = ParentLocalScale.get();
    return reference ? reference->transform.localScale : Vec2{1, 1};
}

void PanZoom::apply() {
    if (GameObject* board = rt.get()) board->transform.localScale = {OldLocalScalX, OldLocalScalY};
}

void PanZoom::Start() {
    rt = gameObject();
    const Vec2 reference = referenceScale();
    gameObject().transform.localScale = {reference.x / 1.3f, reference.y / 1.3f};
    OldLocalScalX = gameObject().transform.localScale.x;
    OldLocalScalY = gameObject().transform.localScale.y;
}

void PanZoom::FitBoard() {
    fitPending_ = true;
    fitAskedInFrame_ = engine().time().frameCount;
}

void PanZoom::fitNow() {
    GameObject* board = rt.get() ? rt.get() : &gameObject();
    const GameObject* area = fitArea ? fitArea.get() : board->parent();
    if (!area || !area->transform.placed) return;
    const RectTransform& at = area->transform;
    const Vec2 room{at.worldScale.x != 0 ? at.worldRect.width / at.worldScale.x : 0,
                    at.worldScale.y != 0 ? at.worldRect.height / at.worldScale.y : 0};
    const Rect own = board->transform.rectIn(room);
    fitPending_ = false;
    if (own.width <= 0 || own.height <= 0 || room.x <= 2 * kMargin || room.y <= 2 * kMargin) return;
    fitScale_ = std::min((room.x - 2 * kMargin) / own.width, (room.y - 2 * kMargin) / own.height);
    // The reference stands for the scale a board opens at times 1.3, so the
    // zoom keeps its bounds about the fitted scale.
    if (GameObject* reference = ParentLocalScale.get())
        reference->transform.localScale = {fitScale_ * 1.3f, fitScale_ * 1.3f};
    OldLocalScalX = OldLocalScalY = fitScale_;
    apply();
}

void PanZoom::Update() {
    // A frame later, once layout has placed the viewport as it now stands.
    if (fitPending_ && engine().time().frameCount > fitAskedInFrame_) fitNow();
    const std::vector<Touch>& touches = input::touches(engine());
    if (touches.size() != 2) return;
    Log::info("2 Fingers");
    const Touch& first = touches[0];
    const Touch& second = touches[1];
    firstTouchPrevPos = {first.position.x - first.deltaPosition.x, first.position.y - first.deltaPosition.y};
    secondTouchPrevPos = {second.position.x - second.deltaPosition.x, second.position.y - second.deltaPosition.y};
    touchesPrevPosDiffirence = distance(firstTouchPrevPos, secondTouchPrevPos);
    touchesCurPosDifference = distance(first.position, second.position);
    zoomModifier = std::hypot(first.deltaPosition.x - second.deltaPosition.x,
                              first.deltaPosition.y - second.deltaPosition.y) *
                   zoomModifierSpeed;
    // The bounds are tested before the step: one step may pass them by less than itself.
    if (touchesPrevPosDiffirence > touchesCurPosDifference) {
        if (OldLocalScalX > referenceScale().x / 1.5f) {
            OldLocalScalX -= zoomModifier;
            OldLocalScalY -= zoomModifier;
        }
        apply();
    } else if (touchesPrevPosDiffirence < touchesCurPosDifference) {
        // A large grid opens small: it may always grow to half again its fitted size.
        if (OldLocalScalX < std::max(1.5f, fitScale_ * 1.5f)) {
            OldLocalScalX += zoomModifier;
            OldLocalScalY += zoomModifier;
        }
        apply();
    }
}

}  // namespace sahm
