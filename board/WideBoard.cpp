#include "board/WideBoard.h"

#include "board/PanZoom.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/LayoutGroups.h"
#include "platform/ui/Layout.h"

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
// The keys grow into the room the keyboard has there.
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
    started_ = true;
}

void WideBoard::Update() {
    if (!started_) return;
    const Vec2 canvas = ui::canvasSize(engine());
    const bool wide = ui::wideCanvas(canvas);
    apply(wide);
    if (wide != wide_) {
        wide_ = wide;
        if (PanZoom* z = zoom.get()) z->FitBoard();
    }
}

void WideBoard::apply(bool wide) {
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
            const float growth = wide ? kWideKeyGrowth : 1.0f;
            grid->cellSize = {keySize_.x * growth, keySize_.y * growth};
            grid->spacing = {keySpacing_.x * growth, keySpacing_.y * growth};
        }
}

}  // namespace sahm
