// The badge of newly added grids.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Media.h"

namespace sahm {

// "1" and its animation while grids were added to the last level, "0" and
// still otherwise (also when the last level itself changed).
class Notification : public ComponentOf<Notification> {
public:
    Ref<Text> SigneText;
    Ref<Animator> anim;

    void Update() override;
};

}  // namespace sahm
