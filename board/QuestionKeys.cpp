/*
 * Turns a keyboard step into taps on questions. Enabling the component registers it as the
 * engine's question navigator, and each frame it remembers the selected question in last_. A step
 * starts from the live selection or, failing that, from this memory, and looks for its target
 * among the questions still open. The selection is not changed directly: the step goes through the
 * questions' OnClick, so it follows whatever a tap does.
 */
#include "board/QuestionKeys.h"

#include "board/CareauxQuestionsManager.h"
#include "board/InstintiateCareaux.h"
#include "flow/Demarage.h"
#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Graphic.h"

#include <algorithm>

namespace sahm {

namespace {

bool answeredRight(const CareauxQuestionsManager& question, const Color& correct) {
    // Rightness is read from the letters' colour, not by comparing text. A question without cells
    // never counts as right and so stays among the open ones.
    if (question.TextHer.empty()) return false;
    for (const Ref<Text>& cell : question.TextHer) {
        const Text* letter = cell.get();
        if (!letter || letter->text.empty() || letter->color != correct) return false;
    }
    return true;
}

}  // namespace

void QuestionKeys::OnEnable() { input::setQuestionNavigator(engine(), this); }

void QuestionKeys::Update() {
    if (const InstintiateCareaux* b = board.get())
        if (CareauxQuestionsManager* selected = b->selectedQuestion()) last_ = Ref<CareauxQuestionsManager>(selected);
}

// Returns false, with nothing tapped, when the step cannot be used, and true once the target has
// been tapped.
bool QuestionKeys::stepQuestion(int direction) {
    InstintiateCareaux* b = board.get();
    Demarage* d = b ? b->demarage.get() : nullptr;
    if (!b || !d) return false;
    const Demarage::ClassWide& wide = Demarage::shared(engine());
    const Persistent* state = Persistent::instance(engine());
    if (wide.PlayerWhantHelp || wide.PlayerWhantSendError ||
        (state && state->fillAuto == Persistent::FillAuto::Yes))
        return false;

    std::vector<CareauxQuestionsManager*> questions = b->gameObject().GetComponentsInChildren<CareauxQuestionsManager>();
    // The bound searches below need ascending question numbers; filtering into open keeps this
    // order.
    std::stable_sort(questions.begin(), questions.end(),
                     [](const auto* x, const auto* y) { return x->QuestionNumber < y->QuestionNumber; });
    std::vector<CareauxQuestionsManager*> open;
    for (CareauxQuestionsManager* q : questions)
        if (!answeredRight(*q, d->CurrentFontReponceColor)) open.push_back(q);
    const std::vector<CareauxQuestionsManager*>& ring = open.empty() ? questions : open;
    if (ring.empty()) return false;

    CareauxQuestionsManager* from = b->selectedQuestion();
    if (!from) from = last_.get();
    CareauxQuestionsManager* to = nullptr;
    if (!from) {
        to = direction > 0 ? ring.front() : ring.back();
    } else {
        // The first of the ring past `from` in the direction of travel; `from`
        // itself may have left the ring by being answered right.
        const int n = int(ring.size());
        auto before = [](const auto* x, const auto* y) { return x->QuestionNumber < y->QuestionNumber; };
        // Take a ring of 2, 5, 7. Forward from 5 gives 7, and from 7 wraps to 2; backward from 5
        // gives 2, and from 2 wraps to 7. From 4, no longer in the ring, the steps give 5 and 2.
        if (direction > 0) {
            auto it = std::upper_bound(ring.begin(), ring.end(), from, before);
            to = it == ring.end() ? ring.front() : *it;
        } else {
            auto it = std::lower_bound(ring.begin(), ring.end(), from, before);
            to = it == ring.begin() ? ring[size_t(n - 1)] : *(it - 1);
        }
    }

    // An open entry closes as a tap on a question closes it.
    if (const GameObject* keyboard = d->panelClavier.get(); keyboard && keyboard->activeSelf()) {
        // With the keyboard open but no question selected, the target takes the closing tap
        // itself, and the tap below then selects it.
        if (CareauxQuestionsManager* selected = b->selectedQuestion()) selected->OnClick();
        else to->OnClick();
    }
    to->OnClick();
    last_ = Ref<CareauxQuestionsManager>(to);
    return true;
}

}  // namespace sahm
