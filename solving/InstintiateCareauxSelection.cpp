// The board's selection operations: deselecting, clearing the highlights, cancelling a hint.
#include "board/InstintiateCareaux.h"

#include "board/CareauxQuestionsManager.h"
#include "board/CareauxReponcesManager.h"
#include "flow/Demarage.h"
#include "platform/engine/Engine.h"

namespace sahm {

void InstintiateCareaux::DeselectAllQuestions() {
    for (CareauxQuestionsManager* question : questions()) question->QuestionSelectioned = false;
}

void InstintiateCareaux::ResiliationAllReponceCareauxColors() {
    for (CareauxReponcesManager* answer : answers())
        if (Image* picture = answer->background()) picture->color = Color::white();
}

void InstintiateCareaux::closeEntry(Demarage& d, bool check) {
    DeselectAllQuestions();
    Demarage::show(d.panelClavier, false);
    ResiliationAllReponceCareauxColors();
    // The check must come before the selection is dropped: SaveAll joins the letters of
    // ReponcesSelectedToWrite and compares them with CurrentCorrectAnswer, so an emptied list
    // would be judged as an empty word.
    if (check) CalculeTotaleQuestionsCorrect();
    ReponcesSelectedToWrite = {};
    QuestionSelectioné = {};
    Demarage::show(d.TashihPanel, false);
    if (Text* writer = Writer.get()) writer->text.clear();
}

// Disarms a pending hint and drops the highlights, but unlike closeEntry it leaves the selected
// cells, the keyboard and the preview as they are.
void InstintiateCareaux::InitializedQuestion() {
    Demarage::shared(engine()).PlayerWhantHelp = false;
    ResiliationAllReponceCareauxColors();
    DeselectAllQuestions();
}

}  // namespace sahm
