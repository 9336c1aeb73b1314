// Hides its object in the Samsung and iOS builds.
#pragma once

#include "platform/engine/Component.h"

namespace sahm {

class HideIf : public ComponentOf<HideIf> {
public:
    void Start() override;
};

}  // namespace sahm
