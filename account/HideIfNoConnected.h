// Hides its object while the player plays without internet.
#pragma once

#include "platform/engine/Component.h"

namespace sahm {

class HideIfNoConnected : public ComponentOf<HideIfNoConnected> {
public:
    void OnEnable() override;
};

}  // namespace sahm
