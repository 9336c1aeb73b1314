/*
 * Holds the touches, the keyboard target and the question navigator in state kept by the engine.
 * The setters check by dynamic_cast that a component has the needed interface, and the getters
 * resolve the handle and check activity at each call, so a caller should ask again rather than
 * keep the pointer. pressShortcut turns a key into an ordinary tap by way of the layout pass and
 * the hit test in ui.
 */
#include "platform/ui/Input.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Layout.h"

namespace sahm {

namespace {

struct InputState {
    std::vector<Touch> touches;
    // A handle, not a pointer: the target's object may be destroyed between frames.
    Ref<Component> keyboard;
    Ref<Component> navigator;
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
    // A registered target that is switched off stays registered, so it is returned again once it
    // is active and enabled.
    if (!target || !target->isActiveAndEnabled()) return nullptr;
    return dynamic_cast<KeyboardTarget*>(target);
}

void input::setQuestionNavigator(Engine& engine, Component* navigator) {
    if (navigator && !dynamic_cast<QuestionNavigator*>(navigator)) {
        Log::error("input: a question navigator was registered that cannot move between questions; cleared");
        navigator = nullptr;
    }
    engine.state<InputState>().navigator = Ref<Component>(navigator);
}

QuestionNavigator* input::questionNavigator(Engine& engine) {
    Component* navigator = engine.state<InputState>().navigator.get();
    if (!navigator || !navigator->isActiveAndEnabled()) return nullptr;
    return dynamic_cast<QuestionNavigator*>(navigator);
}

bool input::pressShortcut(Engine& engine, KeyShortcut::Kind kind) {
    // The search below reads placed and worldRect, which the layout pass writes, so they must be
    // brought up to date first.
    ui::layout(engine);
    for (GameObject* root : engine.roots())
        for (KeyShortcut* shortcut : root->GetComponentsInChildren<KeyShortcut>()) {
            if (shortcut->kind != kind || !shortcut->isActiveAndEnabled()) continue;
            GameObject& object = shortcut->gameObject();
            if (!object.transform.placed) continue;
            const Rect& r = object.transform.worldRect;
            const Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
            // Only a control the player could tap: not one covered by a panel
            // drawn over it.
            auto* button = object.GetComponent<Button>();
            // The button is cast to the interface handlerAt returns, so that both sides compare as
            // the same pointer type.
            if (!button || ui::handlerAt(engine, centre) != static_cast<PointerClickHandler*>(button)) continue;
            // The search ends here even if the tap is refused: the result is then false and no
            // further shortcut is tried.
            return ui::tap(engine, centre);
        }
    return false;
}

}  // namespace sahm
