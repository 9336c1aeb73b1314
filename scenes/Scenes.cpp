#include "scenes/Scenes.h"

#include "platform/engine/Engine.h"
#include "scenes/GameFlowScene.h"
#include "scenes/PersistentScene.h"

namespace sahm {

// The start scene and the game scene, by the names their loaders use.
void registerScenes(Engine& engine) {
    registerPersistentScene(engine);
    registerGameScene(engine);
}

}  // namespace sahm
