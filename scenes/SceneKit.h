// Small builders the scene files share for placing objects and giving them pictures.
#pragma once

#include "platform/engine/GameObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Input.h"

#include <memory>
#include <utility>

namespace sahm::scenekit {

// Fills the parent between the two anchors.
inline void stretch(GameObject& object, Vec2 anchorMin = {0, 0}, Vec2 anchorMax = {1, 1}) {
    object.transform.anchorMin = anchorMin;
    object.transform.anchorMax = anchorMax;
    object.transform.sizeDelta = {0, 0};
    object.transform.anchoredPosition = {0, 0};
}

// A scene's root: the full height of the canvas and the reference width,
// centred, so a canvas widened for a landscape window keeps every screen in its
// phone shape (the board widens itself).
inline void phoneColumn(GameObject& root) {
    root.transform.anchorMin = {0.5f, 0};
    root.transform.anchorMax = {0.5f, 1};
    root.transform.pivot = {0.5f, 0.5f};
    root.transform.sizeDelta = {1080, 0};
    root.transform.anchoredPosition = {0, 0};
}

// A fixed size at an offset from one anchor point of the parent.
inline void place(GameObject& object, Vec2 anchor, Vec2 position, Vec2 size) {
    object.transform.anchorMin = anchor;
    object.transform.anchorMax = anchor;
    object.transform.anchoredPosition = position;
    object.transform.sizeDelta = size;
}

inline Image& addPicture(GameObject& object, std::shared_ptr<const Picture> picture, Color color,
                         bool catchesTaps = true) {
    auto& image = object.AddComponent<Image>();
    image.sprite = std::move(picture);
    image.color = color;
    image.raycastTarget = catchesTaps;
    return image;
}

// Escape (Back) or Enter (Submit) presses this control while it is on top.
inline void shortcut(GameObject& control, KeyShortcut::Kind kind) { control.AddComponent<KeyShortcut>().kind = kind; }

// The menus' and the rooms' colours: the board's night-blue ground, sand
// titles and the question blue for buttons; gold marks what is earned.
namespace menuColours {
inline const Color kGround = Color::rgba8(0x14, 0x21, 0x2E);
inline const Color kCard = Color::rgba8(0x1E, 0x2D, 0x3D);
inline const Color kButton = Color::rgba8(0x2F, 0x6F, 0x9F);
inline const Color kSand = Color::rgba8(0xE9, 0xD8, 0xA6);
inline const Color kGold = Color::rgba8(0xFF, 0xD1, 0x66);
inline const Color kLocked = Color::rgba8(0x6B, 0x75, 0x80);
}  // namespace menuColours

}  // namespace sahm::scenekit
