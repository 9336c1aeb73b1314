/*
 * Hands a tap to the question found through MyQuestion's parents, and does nothing when either is
 * missing.
 */
#include "solving/MyQuestionManager.h"

#include "board/CareauxQuestionsManager.h"
#include "platform/engine/GameObject.h"

namespace sahm {

void MyQuestionManager::PhotosClicked() {
    if (GameObject* target = MyQuestion.get())
        if (auto* question = target->GetComponentInParent<CareauxQuestionsManager>()) question->OnClick();
}

}  // namespace sahm
