#include "board/WideBoard.h"

#include "board/PanZoom.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/LayoutGroups.h"
#include "platform/ui/Layout.h"

#include <algorithm>

namespace sahm {

namespace {

struct Anchors {
    Vec2 min, max;
};
// Landscape places, as shares of the whole canvas: the board at the right, as
// the grid reads from the right, the answer and the keyboard at the left,
// all above the banner's band at the bottom.
const Anchors kWideArea{{0.44f, 0.09f}, {0.99f, 0.945f}};
const Anchors kWidePreview{{0.02f, 0.64f}, {0.42f, 0.78f}};
const Anchors kWideKeyboard{{0.01f, 0.09f}, {0.43f, 0.62f}};
// The keys grow into the room the keyboard has there, up to this much.
constexpr float kWideKeyGrowth = 1.3f;

}  // namespace

void WideBoard::Start() {
    for (const ObjectRef* part : {&area, &preview, &keyboard})
        if (GameObject* o = part->get()) portrait_.push_back({*part, o->transform.anchorMin, o->transform.anchorMax});
    if (GameObject* k = keyboard.get())
        if (auto* grid = k->GetComponent<GridLayoutGroup>()) {
            keySize_ = grid->cellSize;
            keySpacing_ = grid->spacing;
        }
    canvasWidth_ = ui::canvasSize(engine()).x;
    started_ = true;
}

void WideBoard::Update() {
    if (!started_) return;
    const Vec2 canvas = ui::canvasSize(engine());
    const bool wide = ui::wideCanvas(canvas);
    apply(wide, canvas.x);
    // Any change of the window's shape changes the board's room, not only a
    // turn between portrait and landscape.
    if (wide != wide_ || canvas.x != canvasWidth_) {
        wide_ = wide;
        canvasWidth_ = canvas.x;
        if (PanZoom* z = zoom.get()) z->FitBoard();
    }
}

void WideBoard::apply(bool wide, float canvasWidth) {
    // The panel spans the scene's root, which spans the canvas at any shape:
    // only its parts move.
    for (const Place& p : portrait_) {
        GameObject* o = p.object.get();
        if (!o) continue;
        const Anchors* landscape = o == area.get() ? &kWideArea : o == preview.get() ? &kWidePreview : &kWideKeyboard;
        o->transform.anchorMin = wide ? landscape->min : p.anchorMin;
        o->transform.anchorMax = wide ? landscape->max : p.anchorMax;
    }
    if (GameObject* k = keyboard.get())
        if (auto* grid = k->GetComponent<GridLayoutGroup>()) {
            // As much as the keyboard's share of the canvas holds: a window
            // barely wider than high has less room than a 16:9 one.
            const int columns = std::max(1, grid->constraintCount);
            const float rowWidth = columns * keySize_.x + (columns - 1) * keySpacing_.x;
            const float room = (kWideKeyboard.max.x - kWideKeyboard.min.x) * canvasWidth;
            const float growth = wide ? std::min(kWideKeyGrowth, rowWidth > 0 ? room / rowWidth : 1.0f) : 1.0f;
            grid->cellSize = {keySize_.x * growth, keySize_.y * growth};
            grid->spacing = {keySpacing_.x * growth, keySpacing_.y * growth};
        }
}

}  // namespace sahm
