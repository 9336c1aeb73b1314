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
            if (question && !question->QuestionSelectioned) question = nullptr;
        }

    if (Text* text = clueText.get()) {
        const std::string shown = question ? shape(question->Question_Her, question->tashkeel, question->hinduNumbers)
                                           : std::string();
        if (text->text != shown) text->text = shown;
    }
    GameObject* mark = highlight.get();
    if (!mark) return;
    const bool placed = question && question->gameObject().transform.placed;
    mark->SetActive(placed);
    if (!placed) return;
    // The mark's parent covers the canvas unscaled, so canvas and local
    // coordinates agree.
    const Rect& r = question->gameObject().transform.worldRect;
    RectTransform& t = mark->transform;
    t.anchorMin = t.anchorMax = t.pivot = {0, 0};
    t.anchoredPosition = {r.x, r.y};
    t.sizeDelta = {r.width, r.height};
}

}  // namespace sahm
