// The best-result panel: a turning emblem, then three stars and a name.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"

namespace sahm {

class Tween_Meilleur : public ComponentOf<Tween_Meilleur> {
public:
    ObjectRef BJ;
    ObjectRef Star1, Star2, Star3;
    ObjectRef Name;
    float time = 1;  // seconds the emblem takes for its half turn

    void OnEnable() override;
    void OnDisable() override;
    void StarsAnim();

private:
    float emblemAngle_ = 0;  // where the emblem stood when the panel opened
};

}  // namespace sahm
