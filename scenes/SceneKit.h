// Small builders the scene files share for placing objects and giving them pictures.
#pragma once

#include "platform/engine/GameObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Input.h"
#include "platform/ui/Layout.h"
#include "platform/ui/LayoutGroups.h"
#include "scenes/WideLayout.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace sahm::scenekit {

// Fills the parent between the two anchors.
inline void stretch(GameObject& object, Vec2 anchorMin = {0, 0}, Vec2 anchorMax = {1, 1}) {
    object.transform.anchorMin = anchorMin;
    object.transform.anchorMax = anchorMax;
    object.transform.sizeDelta = {0, 0};
    object.transform.anchoredPosition = {0, 0};
}

// The width every screen is drawn for: the portrait canvas's.
inline constexpr float kPhoneWidth = ui::kCanvasSize.x;

// A scene's root spans the whole canvas, so backgrounds, veils and bars reach
// the window's edges at any shape; in a portrait window that is the phone's
// canvas itself.
inline void sceneRoot(GameObject& root) { stretch(root); }

// Between two anchors as they fall on a parent of the phone's width; on a
// wider parent (a screen in a landscape window) the object keeps that width,
// centred, rather than stretching across the window. Vertically it stretches
// between the anchors as usual.
inline void inColumn(GameObject& object, Vec2 anchorMin, Vec2 anchorMax) {
    object.transform.anchorMin = {0.5f, anchorMin.y};
    object.transform.anchorMax = {0.5f, anchorMax.y};
    object.transform.pivot = {0.5f, 0.5f};
    object.transform.sizeDelta = {(anchorMax.x - anchorMin.x) * kPhoneWidth, 0};
    object.transform.anchoredPosition = {((anchorMin.x + anchorMax.x) / 2 - 0.5f) * kPhoneWidth, 0};
}

// The root of the scene `object` is in, which holds the scene's landscape
// placements.
inline WideLayout& wideLayout(GameObject& object) {
    GameObject* root = &object;
    while (root->parent()) root = root->parent();
    if (auto* layout = root->GetComponent<WideLayout>()) return *layout;
    return root->AddComponent<WideLayout>();
}

// In a landscape window (one whose canvas is at least `fromWidth` wide, when
// given) `object` takes the placement `wide` gives a copy of its transform;
// the scene's own placement stays the portrait one.
template <class Setup>
void whenWide(GameObject& object, Setup wide, float fromWidth = 0) {
    RectTransform t = object.transform;
    wide(t);
    wideLayout(object).places.push_back(
        {ObjectRef(object), t.anchorMin, t.anchorMax, t.pivot, t.anchoredPosition, t.sizeDelta, fromWidth});
}

// In a landscape window this grid lays its cells out in `columns` columns,
// with cells of `cellSize` (its own cells when left out).
inline void wideColumns(GridLayoutGroup& grid, int columns, std::optional<Vec2> cellSize = std::nullopt) {
    wideLayout(grid.gameObject()).columns.push_back({Ref<GridLayoutGroup>(grid), columns, cellSize.value_or(grid.cellSize)});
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

// A text that takes no taps; `font` names a face other than the default.
inline Text& addText(GameObject& object, const std::string& text, int size, Color color,
                     TextAnchor alignment = TextAnchor::MiddleCenter, const char* font = nullptr) {
    auto& t = object.AddComponent<Text>();
    t.text = text;
    t.fontSize = size;
    t.color = color;
    t.alignment = alignment;
    if (font) t.font = font;
    t.raycastTarget = false;
    return t;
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
