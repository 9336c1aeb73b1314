/*
 * Tests the play method again at each enabling; without a global state, or with another method,
 * nothing changes.
 */
#include "account/HideIfConnected.h"

#include "flow/Persistent.h"
#include "platform/engine/Engine.h"

namespace sahm {

void HideIfConnected::OnEnable() {
    Persistent* state = Persistent::instance(engine());
    if (state && state->play_Method == Persistent::Play_Method::With_Internet) gameObject().SetActive(false);
}

}  // namespace sahm
