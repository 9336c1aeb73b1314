// Hides its object while the player plays with internet.
#pragma once

#include "platform/engine/Component.h"

namespace sahm {

class HideIfConnected : public ComponentOf<HideIfConnected> {
public:
    void OnEnable() override;
};

}  // namespace sahm
