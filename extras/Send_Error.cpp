#include "extras/Send_Error.h"

#include "flow/Demarage.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace sahm {

void Send_Error::OnEnable() {
    Invoke([this] { later(); }, 3.0);
}

// Delayed calls outlive a hidden object: a notice closed within its 3 s must
// not arm the question choice for some later grid.
void Send_Error::OnDisable() { CancelInvoke(); }

void Send_Error::later() {
    Demarage::shared(engine()).PlayerWhantSendError = true;
    gameObject().SetActive(false);
    if (GameObject* panel = Setting_panel.get()) panel->SetActive(false);
}

}  // namespace sahm
