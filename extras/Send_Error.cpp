#include "extras/Send_Error.h"

#include "flow/Demarage.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace sahm {

void Send_Error::OnEnable() {
    Invoke([self = Ref<Send_Error>(this)] {
        if (Send_Error* s = self.get()) s->later();
    }, 3.0);
}

void Send_Error::later() {
    Demarage::shared(engine()).PlayerWhantSendError = true;
    gameObject().SetActive(false);
    if (GameObject* panel = Setting_panel.get()) panel->SetActive(false);
}

}  // namespace sahm
