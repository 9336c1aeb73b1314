// Names the line drawn beside a question text, painted in the arrow colour.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Graphic.h"

namespace sahm {

class Separator : public ComponentOf<Separator> {
public:
    Ref<Image> image;  // may be none: the last question of a cell has no line under it
};

}  // namespace sahm
