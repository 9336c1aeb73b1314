// A scene-change button, and the quit button beside it.
#pragma once

#include "platform/engine/Component.h"

#include <string>

namespace sahm {

class ToScene : public ComponentOf<ToScene> {
public:
    std::string SceneMane;

    void ToSceneName();
    void Quitt();
};

}  // namespace sahm
