// Objects placed by hand for the widget and front-end tests.
#pragma once

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace sahm::test {

// A full-canvas root, so positions below read in canvas units.
inline GameObject& makeCanvas(Engine& engine) {
    GameObject& canvas = engine.create("Canvas");
    canvas.transform.anchorMin = {0, 0};
    canvas.transform.anchorMax = {1, 1};
    canvas.transform.sizeDelta = {0, 0};
    return canvas;
}

// Placed by its lower-left corner, in its parent's units.
inline GameObject& makeBox(GameObject& parent, const char* name, Rect r) {
    GameObject& box = parent.addChild(name);
    box.transform.anchorMin = box.transform.anchorMax = {0, 0};
    box.transform.pivot = {0, 0};
    box.transform.anchoredPosition = {r.x, r.y};
    box.transform.sizeDelta = {r.width, r.height};
    return box;
}

// Whether `inner` lies wholly in `outer`; whether two rectangles share no area.
inline bool inside(const Rect& outer, const Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}
inline bool apart(const Rect& a, const Rect& b) {
    return a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
}

}  // namespace sahm::test
