// Tab, Shift+Tab and the arrows on the board: the next or previous question, selected as a tap selects it.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Input.h"

namespace sahm {

class CareauxQuestionsManager;
class InstintiateCareaux;

// Moves in question order, over the questions not yet answered right (all of
// them once every one is), from the selected question or, once an answer has
// been completed and its entry closed, from the one answered last. An open
// entry is closed first by a tap on its question, so its answer is judged as a
// tap would judge it. In the hint, report and filling modes a question tap
// means something else, and the keys do nothing.
class QuestionKeys : public ComponentOf<QuestionKeys>, public QuestionNavigator {
public:
    Ref<InstintiateCareaux> board;

    // The board shown takes the keys.
    void OnEnable() override;
    // Keeps the question selected last, by key or by tap.
    void Update() override;

    bool stepQuestion(int direction) override;

private:
    Ref<CareauxQuestionsManager> last_;
};

}  // namespace sahm
