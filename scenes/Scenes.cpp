#include "scenes/Scenes.h"

#include "platform/engine/Engine.h"
#include "scenes/GameFlowScene.h"
#include "scenes/MainMenuScene.h"
#include "scenes/PersistentScene.h"

namespace sahm {

// The start scene, the game scene and the title screen, by the names their loaders use.
void registerScenes(Engine& engine) {
    registerPersistentScene(engine);
    registerGameScene(engine);
    registerMainMenuScene(engine);
}

}  // namespace sahm
