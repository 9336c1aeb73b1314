// The physical keyboard while the on-screen one shows: its letters press the same keys.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Input.h"

#include <string>

namespace sahm {

class Demarage;

// Sits on the on-screen keyboard's panel, so it hears keys exactly while that
// panel shows. A letter presses the key of that letter (ClavierButtons with its
// click, preview and check); Backspace is the backspace key; Escape closes the
// entry as a tap on a question does while the keyboard shows, without judging
// anything (no letter has reached the board before the word is complete).
class PhysicalKeyboard : public ComponentOf<PhysicalKeyboard>, public KeyboardTarget {
public:
    Ref<Demarage> demarage;

    // The last keyboard shown takes the keys; a hidden one hears none.
    void OnEnable() override;

    void typeLetter(const std::string& letter) override;
    void backspace() override;
    void closeEntry() override;
};

}  // namespace sahm
