// A colour-theme choice button: question cells, board background and arrows in one press.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"

#include <cstdint>

namespace sahm {

class Demarage;

class ThemeManager : public ComponentOf<ThemeManager> {
public:
    int32_t careauColorN = 0;  // question cells, in MyChabakaColors
    int32_t bjColorN = 0;      // background, in MyChabakaColors
    int32_t flecheolorN = 0;   // arrows, in MyFlecheColors
    Ref<Demarage> demarage;    // set with the scene

    void setupTheme();
};

}  // namespace sahm
