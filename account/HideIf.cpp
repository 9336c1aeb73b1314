/*
 * Reads the store and the ads type once, at Start; without a global state the object stays as it
 * is.
 */
#include "account/HideIf.h"

#include "flow/Persistent.h"
#include "platform/engine/Engine.h"

namespace sahm {

void HideIf::Start() {
    Persistent* state = Persistent::instance(engine());
    if (state && (state->store == Persistent::Store::Samsung || state->adsType == Persistent::AdsType::Ios))
        gameObject().SetActive(false);
}

}  // namespace sahm
