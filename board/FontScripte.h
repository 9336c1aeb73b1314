// A letter-font choice button: makes its font the font of the answer letters.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"

#include <cstdint>

namespace sahm {

class Demarage;

class FontScripte : public ComponentOf<FontScripte> {
public:
    int32_t number = 0;  // index in MyFonts

    void Awake() override;
    void ShowFont();

private:
    Ref<Demarage> demarage;
};

}  // namespace sahm
