#include "extras/ToScene.h"

#include "flow/Persistent.h"
#include "platform/engine/Engine.h"

namespace sahm {

void ToScene::ToSceneName() { engine().scenes.LoadScene(SceneMane); }

void ToScene::Quitt() { application::quit(); }

}  // namespace sahm
