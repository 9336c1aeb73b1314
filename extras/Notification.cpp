/*
 * Refreshes the badge every frame from the last level and grid numbers.
 */
#include "extras/Notification.h"

#include "flow/Persistent.h"
#include "platform/engine/Engine.h"

namespace sahm {

void Notification::Update() {
    const Persistent* state = Persistent::instance(engine());
    // With level 5 on both sides, grids 12 and 14 give "1".
    const bool added = state && state->OldLastLevel == state->NewLastLevel && state->NewLastChabaka > state->OldLastChabaka;
    if (Text* t = SigneText.get()) t->text = added ? "1" : "0";
    if (Animator* a = anim.get()) a->setEnabled(added);
}

}  // namespace sahm
