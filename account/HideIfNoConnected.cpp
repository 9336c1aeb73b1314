/*
 * The counterpart of HideIfConnected: the same test at each enabling, made against
 * Without_Internet, with no effect when there is no global state.
 */
#include "account/HideIfNoConnected.h"

#include "flow/Persistent.h"
#include "platform/engine/Engine.h"

namespace sahm {

void HideIfNoConnected::OnEnable() {
    Persistent* state = Persistent::instance(engine());
    if (state && state->play_Method == Persistent::Play_Method::Without_Internet) gameObject().SetActive(false);
}

}  // namespace sahm
