/*
 * Switches the animator off at start, if one is set.
 */
#include "extras/Smanager.h"

namespace sahm {

void Smanager::Start() {
    if (Animator* animation = anim.get()) animation->setEnabled(false);
}

}  // namespace sahm
