/*
 * Runs one answer cell: it brings back the saved letter, highlights the cell, stores its letter
 * and reacts to a tap. A tap on a letter not marked correct deletes it; a tap on an empty cell
 * opens or closes one-letter entry. The mode flags are shared through Demarage, so they describe
 * the whole board and not this cell.
 */
#include "board/CareauxReponcesManager.h"

#include "board/InstintiateCareaux.h"
#include "flow/Demarage.h"
#include "platform/engine/Engine.h"

namespace sahm {

Image* CareauxReponcesManager::background() const {
    if (Image* own = image.get()) return own;
    return gameObject().GetComponentInParent<Image>();
}

void CareauxReponcesManager::Commence() {
    Text* t = letter.get();
    InstintiateCareaux* board = instintiateCareaux.get();
    if (!t || !board) return;
    const ChabakaInfo* record = board->Current_ChabakaInfo;
    // A record shorter than the board leaves the cells past its end empty.
    if (record && record->CharactersSaved && ReponceNumber >= 0 &&
        size_t(ReponceNumber) < record->CharactersSaved->size())
        t->text = (*record->CharactersSaved)[ReponceNumber];
    else
        t->text.clear();
}

void CareauxReponcesManager::Selecter() {
    Demarage* d = demarage.get();
    Image* picture = background();
    if (d && picture) picture->color = d->CurrentSelecterColor;
}

void CareauxReponcesManager::SaveCharacterText() {
    InstintiateCareaux* board = instintiateCareaux.get();
    Text* t = letter.get();
    // storeCharacter ignores a slot outside the record, so a short record is not extended.
    if (board && t) board->storeCharacter(ReponceNumber, t->text);
}

void CareauxReponcesManager::ClickSupprime() {
    Demarage* d = demarage.get();
    InstintiateCareaux* board = instintiateCareaux.get();
    Text* t = letter.get();
    Demarage::ClassWide& wide = Demarage::shared(engine());
    // A board that never became ready takes no answers.
    if (!d || !board || !t || !wide.Isbegin) return;

    board->ResiliationAllReponceCareauxColors();
    // The text colour is what tells a correct letter here: Correcter paints it in
    // CurrentFontReponceColor, and a letter in another colour can be deleted.
    if (!t->text.empty() && t->color != d->CurrentFontReponceColor) {
        t->text.clear();
        d->DeleteSound();
        board->NumberCharacterToWrite = -1;
        board->closeEntry(*d, true);
        return;
    }
    // Correct letters cannot be changed.
    if (!t->text.empty()) return;

    // The flag does not say which cell is waiting: with entry open for one cell, a tap on another
    // empty cell only closes it, and a further tap opens the new one.
    if (wide.Player_Want_Fill_One_Char) {
        wide.Player_Want_Fill_One_Char = false;
        wide.Player_Want_Fill_All_Question = false;
        d->Character_To_Writ = nullptr;
        Demarage::show(d->panelClavier, false);
        Demarage::show(d->TashihPanel, false);
        board->ResiliationAllReponceCareauxColors();
        return;
    }
    wide.Player_Want_Fill_One_Char = true;
    wide.Player_Want_Fill_All_Question = false;
    Demarage::show(d->panelClavier, true);
    Demarage::show(d->TashihPanel, true);
    if (Text* writer = board->Writer.get()) writer->text.assign(1, '_');
    Selecter();
    d->Character_To_Writ = this;
}

}  // namespace sahm
