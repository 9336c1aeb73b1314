/*
 * Applies one palette colour to the question cells, the background or the arrows. ShowColor checks
 * the index, puts the colour on Demarage, stores the index under the key ChoiceMarks reads, and
 * then has the board update that part.
 */
#include "board/ColorsChabakaManager.h"

#include "board/InstintiateCareaux.h"
#include "flow/Demarage.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace sahm {

void ColorsChabakaManager::Awake() { demarage = engine().FindObjectOfType<Demarage>(true); }

void ColorsChabakaManager::ShowColor() {
    Demarage* d = demarage.get();
    if (!d) return;
    // Questions and background share a palette; arrows have their own, so the same number can mean
    // different colours.
    const std::vector<Color>& palette = coloration == Coloration::Fleches ? d->MyFlecheColors : d->MyChabakaColors;
    if (numberColor < 0 || size_t(numberColor) >= palette.size()) {
        Log::error("Colour " + std::to_string(numberColor) + " is not in the palette");
        return;
    }
    // May be null: the choice is still kept and stored.
    InstintiateCareaux* board = d->instintiateCareaux.get();
    const Color chosen = palette[numberColor];
    switch (coloration) {
    case Coloration::Question:
        d->CurrentQuestionColor = chosen;
        engine().prefs.SetInt("CurrentQuestionColorNumberr", numberColor);
        if (board) board->SetupColorQuestions();
        break;
    case Coloration::Background:
        d->CurrentBackgroundColor = chosen;
        engine().prefs.SetInt("CurrentBackgroundColorNumberr", numberColor);
        if (board) board->SetupColorBackground();
        break;
    case Coloration::Fleches:
        d->CurrentFlechesColor = chosen;
        engine().prefs.SetInt("CurrentFlecheColorNumberr", numberColor);
        if (board) board->SetupColorFleche();
        break;
    }
}

}  // namespace sahm
