#include "scenes/Scenes.h"

#include "platform/engine/Engine.h"

namespace sahm {

// The start and game scenes register here as their builders are written; until
// then a load by name is refused, with the reason in the log.
void registerScenes(Engine&) {}

}  // namespace sahm
