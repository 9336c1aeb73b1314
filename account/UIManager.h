// Switches the account screen between its login panel and its registration panel.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handles.h"

namespace sahm {

class Engine;

class UIManager : public ComponentOf<UIManager> {
public:
    ObjectRef loginPanel;
    ObjectRef registrationPanel;

    // The first UIManager of this game still alive, or none.
    static UIManager* Instance(Engine& engine);

    void Awake() override { CreateInstance(); }
    void CreateInstance();
    void OpenLoginPanel();
    void OpenRegistrationPanel();
};

}  // namespace sahm
