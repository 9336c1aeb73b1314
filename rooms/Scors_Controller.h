// One row of the score table: position, name, score and up to three stars.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Graphic.h"

#include <array>
#include <cstdint>
#include <string>

namespace sahm {

class Demarage;

class Scors_Controller : public ComponentOf<Scors_Controller> {
public:
    Ref<Text> NumberText, NameText, ScoreText;
    int32_t Element_Numbber = 0;
    int32_t Total = 0;
    std::array<ObjectRef, 3> Stars;
    Ref<Demarage> demarage;

    void Manage_Name(const std::string& name, const std::string& score);
};

// How many stars (0 to 3) a row shows for a percentage at a position.
int starsFor(int percentage, int position);

}  // namespace sahm
