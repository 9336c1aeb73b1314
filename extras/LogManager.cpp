/*
 * Shows a message for a while, then hides it again. One instance per engine is kept in the
 * engine's state, where other components find it; the text starts hidden and each message starts a
 * coroutine that shows and later hides it.
 */
#include "extras/LogManager.h"

#include "platform/engine/Coroutine.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace sahm {

namespace {

struct LogManagerState {
    Ref<LogManager> instance;
};

}  // namespace

Task LogManager::warning(Ref<Text> text) {
    if (Text* t = text.get()) t->gameObject().SetActive(true);
    co_await WaitForSeconds{3.0};
    // Looked up again, since the text may have gone during the wait.
    if (Text* t = text.get()) t->gameObject().SetActive(false);
}

LogManager* LogManager::Instance(Engine& engine) { return engine.state<LogManagerState>().instance.get(); }

void LogManager::Awake() {
    auto& slot = engine().state<LogManagerState>().instance;
    // A later instance leaves the first in place.
    if (!slot) slot = Ref<LogManager>(this);
}

void LogManager::OnDestroy() {
    auto& slot = engine().state<LogManagerState>().instance;
    // Only the registered instance clears the slot, so destroying a second one does not unregister
    // the first.
    if (slot.get() == this) slot = nullptr;
}

void LogManager::Start() {
    if (Text* t = _warningText.get()) t->gameObject().SetActive(false);
}

void LogManager::ShowWarningText(const std::string& message) {
    if (Text* t = _warningText.get()) t->text = message;
    // Each call runs its own routine.
    StartCoroutine(warning(_warningText));
}

}  // namespace sahm
