// A letter-colour choice button: makes its colour the colour of correct letters.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"

#include <cstdint>

namespace sahm {

class Demarage;

class ColorsFontManager : public ComponentOf<ColorsFontManager> {
public:
    int32_t ColorNumber = 0;

    void OnEnable() override;
    void ShowColor();

private:
    Ref<Demarage> demarage;
};

}  // namespace sahm
