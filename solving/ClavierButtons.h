// A letter key of the on-screen keyboard: types its letter into the preview or the chosen cell.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Media.h"

#include <string>

namespace sahm {

class Demarage;
class InstintiateCareaux;

class ClavierButtons : public ComponentOf<ClavierButtons> {
public:
    std::string character;  // one letter
    bool tashkeel = true;
    bool hinduNumbers = true;
    Ref<AudioSource> Source;
    Ref<InstintiateCareaux> instintiateCareaux;
    Ref<Demarage> demarage;
    std::string aa;  // the last preview text this key built

    void Awake() override;
    // The key was pressed.
    void ClickCharacter();

private:
    Task selectionSound();
    void applyToAnswer(InstintiateCareaux& board, Demarage& d);
    void applyToCell(InstintiateCareaux& board, Demarage& d);
};

}  // namespace sahm
