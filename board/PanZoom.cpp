#include "board/PanZoom.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/Input.h"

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

void PanZoom::Update() {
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
        if (OldLocalScalX < 1.5f) {
            OldLocalScalX += zoomModifier;
            OldLocalScalY += zoomModifier;
        }
        apply();
    }
}

}  // namespace sahm
