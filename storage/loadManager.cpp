/*
 * Activates the listed objects on enable, skipping references that resolve to nothing.
 */
#include "storage/loadManager.h"

#include "platform/engine/GameObject.h"

namespace sahm {

void loadManager::OnEnable() {
    for (const ObjectRef& object : loader)
        if (GameObject* o = object.get()) o->SetActive(true);
}

}  // namespace sahm
