// An object that flies straight to a target at a set speed once the scene lets it go.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"
#include "platform/engine/RectTransform.h"
#include "platform/ui/Media.h"

namespace sahm {

class BenificesScipte : public ComponentOf<BenificesScipte> {
public:
    bool go = false;
    ObjectRef target;
    float speed = 0;  // canvas units per second
    float step = 0;
    bool yes = false;
    Ref<AudioSource> source;
    Vec2 oldpos;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
};

}  // namespace sahm
