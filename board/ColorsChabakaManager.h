// A single-colour choice button: question cells, board background or arrows.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"

#include <cstdint>

namespace sahm {

class Demarage;

class ColorsChabakaManager : public ComponentOf<ColorsChabakaManager> {
public:
    enum class Coloration : int32_t { Question = 0, Background = 1, Fleches = 2 };

    Coloration coloration = Coloration::Question;
    int32_t numberColor = 0;

    void Awake() override;
    void ShowColor();

private:
    Ref<Demarage> demarage;
};

}  // namespace sahm
