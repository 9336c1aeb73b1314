// A warning text shown for three seconds.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/Handles.h"
#include "platform/ui/Graphic.h"

#include <string>

namespace sahm {

class LogManager : public ComponentOf<LogManager> {
public:
    Ref<Text> _warningText;

    // The first one made, while it lives.
    static LogManager* Instance(Engine& engine);

    void Awake() override;
    void OnDestroy() override;
    void Start() override;
    void ShowWarningText(const std::string& message);

private:
    Task warning(Ref<Text> text);
};

}  // namespace sahm
