/*
 * Shows or hides two menu buttons from the shared game state, one each time the menu is enabled
 * and the other once at start.
 */
#include "extras/Menu_Controller.h"

#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace sahm {

namespace {

void show(const ObjectRef& object, bool visible) {
    if (GameObject* o = object.get()) o->SetActive(visible);
}

}  // namespace

void Menu_Controller::OnEnable() {
    const Persistent* state = Persistent::instance(engine());
    show(Play_OnLine, state && state->play_Method == Persistent::Play_Method::With_Internet);
}

void Menu_Controller::Start() {
    const Persistent* state = Persistent::instance(engine());
    // Zero stands for a level not known yet; the button then stays as the scene has it.
    if (!state || state->OldLastLevel == 0 || state->NewLastLevel == 0) return;
    show(Load_Btn, state->OldLastLevel != state->NewLastLevel || state->OldLastChabaka != state->NewLastChabaka);
}

}  // namespace sahm
