/*
 * Applies one colour to correct letters: ShowColor checks the index, sets the colour on Demarage,
 * stores the index and tells the board.
 */
#include "board/ColorsFontManager.h"

#include "board/InstintiateCareaux.h"
#include "flow/Demarage.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace sahm {

void ColorsFontManager::OnEnable() { demarage = engine().FindObjectOfType<Demarage>(true); }

void ColorsFontManager::ShowColor() {
    Demarage* d = demarage.get();
    if (!d) return;
    if (ColorNumber < 0 || size_t(ColorNumber) >= d->MyFontsColors.size()) {
        Log::error("Letter colour " + std::to_string(ColorNumber) + " is not in the palette");
        return;
    }
    // ClickSupprime knows correct letters by this colour; one left in the old colour could be
    // deleted by a tap.
    d->CurrentFontReponceColor = d->MyFontsColors[ColorNumber];
    engine().prefs.SetInt("CurrentFontColorNumber", ColorNumber);
    if (InstintiateCareaux* board = d->instintiateCareaux.get()) board->SetupColorFont();
}

}  // namespace sahm
