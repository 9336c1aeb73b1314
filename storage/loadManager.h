// Shows a set of loader objects each time it is enabled.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"

#include <vector>

namespace sahm {

class loadManager : public ComponentOf<loadManager> {
public:
    std::vector<ObjectRef> loader;

    void OnEnable() override;
};

}  // namespace sahm
