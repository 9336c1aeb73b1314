// The layout pass, drawing order and the one hit test shared by tests and the front-end.
#pragma once

#include "platform/engine/RectTransform.h"

#include <functional>

namespace sahm {

class Engine;
class GameObject;
class PointerClickHandler;

namespace ui {

// The portrait reference canvas every scene is laid out on; the front-end
// scales it to the window.
inline constexpr Vec2 kCanvasSize{1080, 1920};

// The canvas of this engine: the reference one, unless the front-end widened
// it for a landscape window (its height stays that of the reference).
Vec2 canvasSize(Engine& engine);
void setCanvasSize(Engine& engine, Vec2 size);
// A landscape canvas, wider than high: the screens take their landscape places
// on it. A portrait window wider than a phone keeps the phone's layout, its
// backgrounds reaching the sides.
inline bool wideCanvas(Vec2 canvas) { return canvas.x > kCanvasSize.y; }

// Installs the layout pass as the engine's layout hook.
void install(Engine& engine);

// Places every active object: layout groups and scroll views first set their
// children's rectangles, then each object's world rectangle follows from its
// parent's (root objects sit on the canvas).
void layout(Engine& engine);

// Visits active objects in drawing order (parents before children, earlier
// siblings below later ones), with the clip rectangle in force (masks and
// scroll viewports) and the product of the group alphas above.
struct DrawContext {
    Rect clip;
    float alpha = 1;
    bool blocksRaycasts = true;
};
void forEachInDrawOrder(Engine& engine, const std::function<void(GameObject&, const DrawContext&)>& visit);

// The topmost active picture or text that catches taps at `point` (canvas
// units, origin lower-left), or nullptr.
GameObject* raycast(Engine& engine, Vec2 point);
// The control a tap at `point` goes to: the nearest tap handler on the hit
// object or above it; nullptr when nothing catches the tap.
PointerClickHandler* handlerAt(Engine& engine, Vec2 point);
// Delivers a tap; true when an interactable control took it.
bool tap(Engine& engine, Vec2 point);
// Lays out, then taps the centre of the object's rectangle (what a finger on
// that object would hit, including anything drawn over it).
bool tapObject(Engine& engine, GameObject& object);

bool contains(const Rect& r, Vec2 p);
Rect intersect(const Rect& a, const Rect& b);

}  // namespace ui
}  // namespace sahm
