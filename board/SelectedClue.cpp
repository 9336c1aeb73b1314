/*
 * Shows the selected question's text as a clue and lays a highlight over its cell. Each frame it
 * reads the board's selection afresh, so no other code has to announce a change. When the preview
 * panel is hidden or nothing is selected, the clue is emptied and the highlight switched off.
 */
#include "board/SelectedClue.h"

#include "board/CareauxQuestionsManager.h"
#include "board/InstintiateCareaux.h"
#include "platform/engine/GameObject.h"
#include "platform/shaper/Shaper.h"

namespace sahm {

void SelectedClue::Update() {
    const CareauxQuestionsManager* question = nullptr;
    const InstintiateCareaux* b = board.get();
    const GameObject* panel = preview.get();
    if (b && panel && panel->activeInHierarchy() && !b->QuestionSelectioné.empty())
        if (const GameObject* selected = b->QuestionSelectioné.front().get()) {
            question = selected->GetComponent<CareauxQuestionsManager>();
            // The list may still name a question whose own flag is off; both must agree before it
            // is shown.
            if (question && !question->QuestionSelectioned) question = nullptr;
        }

    if (Text* text = clueText.get()) {
        const std::string shown = question ? shape(question->Question_Her, question->tashkeel, question->hinduNumbers)
                                           : std::string();
        // Shaped anew each frame, but assigned only when different, so an unchanged text is not
        // written again.
        if (text->text != shown) text->text = shown;
    }
    GameObject* mark = highlight.get();
    if (!mark) return;
    const bool placed = question && question->gameObject().transform.placed;
    mark->SetActive(placed);
    if (!placed) return;
    // The mark's parent is drawn unscaled, so canvas lengths are its own.
    const Rect& r = question->gameObject().transform.worldRect;
    const GameObject* parent = mark->parent();
    const Vec2 origin = parent && parent->transform.placed
                            ? Vec2{parent->transform.worldRect.x, parent->transform.worldRect.y}
                            : Vec2{0, 0};
    RectTransform& t = mark->transform;
    t.anchorMin = t.anchorMax = t.pivot = {0, 0};
    // With anchors and pivot at zero, the position is the offset from the parent's origin: a cell
    // at x 340 under a parent at x 40 gets 300.
    t.anchoredPosition = {r.x - origin.x, r.y - origin.y};
    t.sizeDelta = {r.width, r.height};
}

}  // namespace sahm
