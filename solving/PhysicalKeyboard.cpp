/*
 * Physical keys end in the same operations as on-screen ones: a letter clicks the matching child
 * key, and backspace goes to the controller. Closing an entry lowers the shared entry flags before
 * it hides the panels and clears the selection.
 */
#include "solving/PhysicalKeyboard.h"

#include "board/InstintiateCareaux.h"
#include "flow/Demarage.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Graphic.h"
#include "solving/ClavierButtons.h"

namespace sahm {

void PhysicalKeyboard::OnEnable() { input::setKeyboardTarget(engine(), this); }

void PhysicalKeyboard::typeLetter(const std::string& letter) {
    // The first key with exactly this text is pressed and the search ends, so a letter is typed
    // once; one without a key is ignored.
    for (ClavierButtons* key : gameObject().GetComponentsInChildren<ClavierButtons>())
        if (key->character == letter) {
            key->ClickCharacter();
            return;
        }
}

void PhysicalKeyboard::backspace() {
    if (Demarage* d = demarage.get()) d->DeleteOneCharacter();
}

void PhysicalKeyboard::closeEntry() {
    Demarage* d = demarage.get();
    if (!d) return;
    // Clicks still playing out find no entry open and change nothing.
    Demarage::ClassWide& wide = Demarage::shared(engine());
    wide.Player_Want_Fill_All_Question = false;
    wide.Player_Want_Fill_One_Char = false;
    d->Character_To_Writ = nullptr;
    if (InstintiateCareaux* board = d->instintiateCareaux.get()) {
        // applyToAnswer advances the cursor before writing, so from -1 the next letter tries index
        // 0.
        board->NumberCharacterToWrite = -1;
        board->closeEntry(*d, false);
    } else {
        Demarage::show(d->panelClavier, false);
        Demarage::show(d->TashihPanel, false);
    }
}

}  // namespace sahm
