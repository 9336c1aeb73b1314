// The board's appearance: letter font, letter colours, question, background and arrow colours.
#include "board/InstintiateCareaux.h"

#include "board/CareauxQuestionsManager.h"
#include "board/Separator.h"
#include "board/TypeCareaux.h"
#include "flow/Demarage.h"
#include "platform/engine/GameObject.h"

namespace sahm {

// Needs the answer texts listed by the wiring. The font is assigned once per letter, so a later
// change of CurrentFonts shows only after another call.
void InstintiateCareaux::SetupFonts() {
    Demarage* d = demarage.get();
    if (!d) return;
    for (const Ref<Text>& letter : AllTextReponceOrmil)
        if (Text* t = letter.get()) t->font = d->CurrentFonts;
}

// Leaves the colour to each question's own Correcter, so unlike the other setters here it does not
// look up the Demarage.
void InstintiateCareaux::SetupColorFont() {
    for (CareauxQuestionsManager* question : questions()) question->Correcter();
}

// Walks the cells rather than the question texts: a B or C cell holds several questions but is
// painted once.
void InstintiateCareaux::SetupColorQuestions() {
    Demarage* d = demarage.get();
    if (!d) return;
    for (const ObjectRef& cellRef : AllCareaux) {
        GameObject* cell = cellRef.get();
        auto* type = cell ? cell->GetComponent<TypeCareaux>() : nullptr;
        if (!type || !type->isQuestion()) continue;
        if (auto* picture = cell->GetComponent<Image>()) picture->color = d->CurrentQuestionColor;
        // In a question cell ReponceImage is a second picture that must match the cell; in an
        // answer cell the same field is the arrow, which SetupColorFleche paints.
        if (Image* second = type->ReponceImage.get()) second->color = d->CurrentQuestionColor;
    }
}

void InstintiateCareaux::SetupColorBackground() {
    Demarage* d = demarage.get();
    if (!d) return;
    if (auto* picture = GetComponent<Image>()) picture->color = d->CurrentBackgroundColor;
}

// The arrow colour goes to two places: the arrow picture of the answer cells, and the line beside
// those question texts whose own object carries a Separator.
void InstintiateCareaux::SetupColorFleche() {
    Demarage* d = demarage.get();
    if (!d) return;
    for (const ObjectRef& cellRef : AllCareaux) {
        GameObject* cell = cellRef.get();
        auto* type = cell ? cell->GetComponent<TypeCareaux>() : nullptr;
        if (!type || !type->isAnswer()) continue;
        if (Image* arrow = type->ReponceImage.get()) arrow->color = d->CurrentFlechesColor;
    }
    for (const Ref<Text>& text : AllTextQuestionOrmil)
        if (Text* t = text.get())
            if (auto* separator = t->gameObject().GetComponent<Separator>())
                if (Image* line = separator->image.get()) line->color = d->CurrentFlechesColor;
}

}  // namespace sahm
