/*
 * Puts one theme in force: the three palette indexes are checked together, then each colour goes
 * into Demarage, its index into the preferences, and the board, if there is one, is called to
 * refresh that part. Without a board the choice is still stored.
 */
#include "board/ThemeManager.h"

#include "board/InstintiateCareaux.h"
#include "flow/Demarage.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace sahm {

namespace {

// Valid indexes run from 0 to size - 1, so an empty palette holds none.
bool holds(const std::vector<Color>& palette, int32_t index) { return index >= 0 && size_t(index) < palette.size(); }

}  // namespace

void ThemeManager::setupTheme() {
    Demarage* d = demarage.get();
    if (!d) return;
    // A theme is taken whole or not at all: half a theme would be stored as the player's choice.
    if (!holds(d->MyChabakaColors, careauColorN) || !holds(d->MyChabakaColors, bjColorN) ||
        !holds(d->MyFlecheColors, flecheolorN)) {
        Log::error("Theme " + std::to_string(careauColorN) + "/" + std::to_string(bjColorN) + "/" +
                   std::to_string(flecheolorN) + " is not in the palettes");
        return;
    }
    Prefs& prefs = engine().prefs;
    InstintiateCareaux* board = d->instintiateCareaux.get();
    // The colour is in place before the board is called, since SetupColorQuestions is handed none.
    d->CurrentQuestionColor = d->MyChabakaColors[careauColorN];
    prefs.SetInt("CurrentQuestionColorNumberr", careauColorN);
    if (board) board->SetupColorQuestions();
    d->CurrentBackgroundColor = d->MyChabakaColors[bjColorN];
    prefs.SetInt("CurrentBackgroundColorNumberr", bjColorN);
    if (board) board->SetupColorBackground();
    d->CurrentFlechesColor = d->MyFlecheColors[flecheolorN];
    prefs.SetInt("CurrentFlecheColorNumberr", flecheolorN);
    if (board) board->SetupColorFleche();
}

}  // namespace sahm
