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

}  // namespace sahm::test
