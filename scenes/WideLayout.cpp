/*
 * Switches the registered objects and grids between their portrait and landscape layouts as the
 * canvas changes shape. Start() records the portrait state and applies the layout that fits;
 * Update() then checks the canvas again and touches only what has to switch. The lists must be
 * filled before Start(), since portrait entries are matched to them by index.
 */
#include "scenes/WideLayout.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/Layout.h"
#include "platform/ui/LayoutGroups.h"

namespace sahm {

namespace {

WideLayout::Place placeOf(const ObjectRef& ref) {
    // A reference that finds no object still yields an entry, which keeps the indices aligned;
    // put() skips it later.
    WideLayout::Place p{ref, {}, {}, {}, {}, {}};
    if (GameObject* o = ref.get()) {
        const RectTransform& t = o->transform;
        p = {ref, t.anchorMin, t.anchorMax, t.pivot, t.anchoredPosition, t.sizeDelta};
    }
    return p;
}

void put(const WideLayout::Place& p) {
    GameObject* o = p.object.get();
    if (!o) return;
    RectTransform& t = o->transform;
    t.anchorMin = p.anchorMin;
    t.anchorMax = p.anchorMax;
    t.pivot = p.pivot;
    t.anchoredPosition = p.anchoredPosition;
    t.sizeDelta = p.sizeDelta;
}

}  // namespace

void WideLayout::Start() {
    for (const Place& p : places) portraitPlaces_.push_back(placeOf(p.object));
    placedWide_.assign(places.size(), false);
    for (const Columns& c : columns) {
        const GridLayoutGroup* grid = c.grid.get();
        portraitColumns_.push_back({c.grid, grid ? grid->constraintCount : 1, grid ? grid->cellSize : Vec2{}});
    }
    started_ = true;
    // Laid out wide at once when the scene opens in a landscape window.
    apply(ui::canvasSize(engine()), true);
}

void WideLayout::Update() {
    // Before Start() has recorded the portrait grids, a wide pass would overwrite the values it is
    // about to save.
    if (started_) apply(ui::canvasSize(engine()), false);
}

void WideLayout::apply(Vec2 canvas, bool always) {
    const bool wide = ui::wideCanvas(canvas);
    // Only what changes side is placed again: the rest may have been moved
    // since by the game itself.
    for (size_t i = 0; i < places.size() && i < portraitPlaces_.size(); ++i) {
        // Decided for each object: with fromWidth 2000, a wide canvas of 1800 leaves it in its
        // portrait place.
        const bool there = wide && canvas.x >= places[i].fromWidth;
        if (there == placedWide_[i] && !always) continue;
        placedWide_[i] = there;
        put(there ? places[i] : portraitPlaces_[i]);
    }
    // Grids have no fromWidth, so they follow the canvas shape alone.
    if (wide == wide_ && !always) return;
    wide_ = wide;
    for (const Columns& c : wide ? columns : portraitColumns_)
        if (GridLayoutGroup* grid = c.grid.get()) {
            grid->constraintCount = c.columns;
            grid->cellSize = c.cellSize;
        }
}

}  // namespace sahm
