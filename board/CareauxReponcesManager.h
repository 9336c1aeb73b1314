// The answer behaviour: one per answer cell, with its slot in the progress record and its tap.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Graphic.h"

#include <cstdint>

namespace sahm {

class Demarage;
class InstintiateCareaux;

class CareauxReponcesManager : public ComponentOf<CareauxReponcesManager> {
public:
    // The cell's place among the answer cells, and its slot in CharactersSaved.
    int32_t ReponceNumber = 0;
    Ref<Demarage> demarage;
    Ref<InstintiateCareaux> instintiateCareaux;
    Ref<Image> image;   // the background, white or in the highlight colour
    Ref<Text> letter;   // the cell's one letter

    // Shows the saved character of this cell (empty when the record has none for it).
    void Commence();
    // A tap on the cell.
    void ClickSupprime();
    void Selecter();
    // Copies the letter into the board's progress record.
    void SaveCharacterText();

    // The background picture: on this object or above it.
    Image* background() const;
};

}  // namespace sahm
