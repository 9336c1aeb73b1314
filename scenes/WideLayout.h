// Second placements for a landscape window: the screens that gain from the
// width move some of their parts when the canvas is wide, and move them back
// when it is a phone's shape again.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/engine/RectTransform.h"

#include <vector>

namespace sahm {

class GridLayoutGroup;

// Sits on a scene's root, which is always active, so a panel that is closed
// when the window changes shape is already in its new place when it opens.
class WideLayout : public ComponentOf<WideLayout> {
public:
    // Where an object goes in a wide canvas (one at least `fromWidth` wide,
    // when it needs more room than any landscape canvas has); the scene's own
    // placement, taken when the scene starts, is the portrait one.
    struct Place {
        ObjectRef object;
        Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        float fromWidth = 0;
    };
    // A grid with more columns (and cells of another size) in a wide canvas.
    struct Columns {
        Ref<GridLayoutGroup> grid;
        int columns = 1;
        Vec2 cellSize;
    };
    std::vector<Place> places;
    std::vector<Columns> columns;

    void Start() override;
    void Update() override;

    bool wide() const { return wide_; }

private:
    void apply(Vec2 canvas, bool always);

    std::vector<Place> portraitPlaces_;
    std::vector<Columns> portraitColumns_;
    std::vector<bool> placedWide_;
    bool wide_ = false;
    bool started_ = false;
};

}  // namespace sahm
