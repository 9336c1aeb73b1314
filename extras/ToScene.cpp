/*
 * Loads the scene whose name is held in SceneMane, or quits through the host.
 */
#include "extras/ToScene.h"

#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/host/Host.h"

namespace sahm {

void ToScene::ToSceneName() { engine().scenes.LoadScene(SceneMane); }

void ToScene::Quitt() { host().quit(); }

}  // namespace sahm
