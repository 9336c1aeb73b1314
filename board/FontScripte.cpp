/*
 * Applies one font to the answer letters: ShowFont checks the index, sets the font on Demarage,
 * stores the index for later and tells the board, if there is one, to update its fonts.
 */
#include "board/FontScripte.h"

#include "board/InstintiateCareaux.h"
#include "flow/Demarage.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace sahm {

void FontScripte::Awake() { demarage = engine().FindObjectOfType<Demarage>(true); }

void FontScripte::ShowFont() {
    Demarage* d = demarage.get();
    if (!d) return;
    if (number < 0 || size_t(number) >= d->MyFonts.size()) {
        Log::error("Font " + std::to_string(number) + " is not in the list of fonts");
        return;
    }
    d->CurrentFonts = d->MyFonts[number];
    engine().prefs.SetInt("CurrentFontNumberr", number);
    if (InstintiateCareaux* board = d->instintiateCareaux.get()) board->SetupFonts();
}

}  // namespace sahm
