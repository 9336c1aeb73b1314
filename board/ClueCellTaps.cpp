/*
 * Passes a tap on a question cell to the clue whose rectangle lies nearest, by calling its
 * OnClick. Clues that are gone, inactive or not yet placed are left out.
 */
#include "board/ClueCellTaps.h"

#include "board/CareauxQuestionsManager.h"
#include "platform/engine/GameObject.h"

#include <algorithm>
#include <limits>

namespace sahm {

namespace {

// Squared distance, zero inside the rectangle: 4 beside and 3 below gives 25.
float distanceTo(const Rect& r, Vec2 p) {
    const float dx = std::max({r.x - p.x, 0.0f, p.x - (r.x + r.width)});
    const float dy = std::max({r.y - p.y, 0.0f, p.y - (r.y + r.height)});
    return dx * dx + dy * dy;
}

}  // namespace

void ClueCellTaps::OnPointerClick(const PointerEvent& event) {
    CareauxQuestionsManager* nearest = nullptr;
    float best = std::numeric_limits<float>::max();
    for (const Ref<CareauxQuestionsManager>& ref : clues) {
        CareauxQuestionsManager* clue = ref.get();
        if (!clue || !clue->gameObject().activeInHierarchy() || !clue->gameObject().transform.placed) continue;
        const float d = distanceTo(clue->gameObject().transform.worldRect, event.position);
        // On a tie the earlier clue in the list wins.
        if (d < best) {
            best = d;
            nearest = clue;
        }
    }
    if (nearest) nearest->OnClick();
}

}  // namespace sahm
