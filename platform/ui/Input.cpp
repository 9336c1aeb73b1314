#include "platform/ui/Input.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace sahm {

namespace {

struct InputState {
    std::vector<Touch> touches;
    // A handle, not a pointer: the target's object may be destroyed between frames.
    Ref<Component> keyboard;
};

}  // namespace

void input::setTouches(Engine& engine, std::vector<Touch> touches) {
    engine.state<InputState>().touches = std::move(touches);
}

const std::vector<Touch>& input::touches(Engine& engine) { return engine.state<InputState>().touches; }

void input::setKeyboardTarget(Engine& engine, Component* target) {
    if (target && !dynamic_cast<KeyboardTarget*>(target)) {
        Log::error("input: a keyboard target was registered that cannot take keys; cleared");
        target = nullptr;
    }
    engine.state<InputState>().keyboard = Ref<Component>(target);
}

KeyboardTarget* input::keyboardTarget(Engine& engine) {
    Component* target = engine.state<InputState>().keyboard.get();
    if (!target || !target->isActiveAndEnabled()) return nullptr;
    return dynamic_cast<KeyboardTarget*>(target);
}

}  // namespace sahm
