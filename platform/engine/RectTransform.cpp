/*
 * Turns anchors, pivot and offsets into a rectangle, and works back from a wanted size to
 * sizeDelta.
 */
#include "platform/engine/RectTransform.h"

namespace sahm {

// With a parent 200 wide, anchors 0 and 1, pivot 0.5, no offset and sizeDelta.x -20: width 180,
// pivotX 100, x 10.
Rect RectTransform::rectIn(Vec2 parentSize) const {
    float left = parentSize.x * anchorMin.x, right = parentSize.x * anchorMax.x;
    float bottom = parentSize.y * anchorMin.y, top = parentSize.y * anchorMax.y;
    Rect r;
    r.width = right - left + sizeDelta.x;
    r.height = top - bottom + sizeDelta.y;
    float pivotX = left + (right - left) * pivot.x + anchoredPosition.x;
    float pivotY = bottom + (top - bottom) * pivot.y + anchoredPosition.y;
    r.x = pivotX - r.width * pivot.x;
    r.y = pivotY - r.height * pivot.y;
    return r;
}

// Inverse of the size step in rectIn(): 180 in that parent gives -20.
void RectTransform::setSize(Vec2 size, Vec2 parentSize) {
    sizeDelta.x = size.x - parentSize.x * (anchorMax.x - anchorMin.x);
    sizeDelta.y = size.y - parentSize.y * (anchorMax.y - anchorMin.y);
}

}  // namespace sahm
