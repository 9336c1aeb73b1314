/*
 * Holds one UIManager for each engine, in the engine's own state, so that other code reaches the
 * panels without a reference. Opening either panel closes the other.
 */
#include "account/UIManager.h"

#include "platform/engine/Engine.h"

namespace sahm {

namespace {
struct UIManagerInstance {
    Ref<UIManager> instance;
};
}  // namespace

UIManager* UIManager::Instance(Engine& engine) { return engine.state<UIManagerInstance>().instance.get(); }

void UIManager::CreateInstance() {
    auto& holder = engine().state<UIManagerInstance>();
    // A later one takes over only once the earlier is gone and its Ref reads empty.
    if (!holder.instance) holder.instance = this;
}

void UIManager::OpenLoginPanel() {
    if (GameObject* login = loginPanel.get()) login->SetActive(true);
    if (GameObject* registration = registrationPanel.get()) registration->SetActive(false);
}

void UIManager::OpenRegistrationPanel() {
    if (GameObject* registration = registrationPanel.get()) registration->SetActive(true);
    if (GameObject* login = loginPanel.get()) login->SetActive(false);
}

}  // namespace sahm
