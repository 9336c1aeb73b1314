// A holder whose animator stays off until the scene switches it on.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Media.h"

namespace sahm {

class Smanager : public ComponentOf<Smanager> {
public:
    ObjectRef ImageInS;
    Ref<Animator> anim;

    void Start() override;
};

}  // namespace sahm
