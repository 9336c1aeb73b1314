// Pictures drawn in code for the menus: open and locked stage badges, the padlock, the sound switch.
#pragma once

#include "platform/ui/Graphic.h"

#include <memory>

namespace sahm {
class Engine;
}

namespace sahm::flowpictures {

// White on transparent like every picture of the game, tinted by the image colour.
inline constexpr int kBadgePixels = 96;

// A filled disc with a bright rim: a stage that can be played.
std::shared_ptr<const Picture> stageOn();
// A hollow ring: a stage still locked.
std::shared_ptr<const Picture> stageOff();
// A padlock: body and shackle.
std::shared_ptr<const Picture> lock();
// A loudspeaker with its sound waves, and the same one struck through.
std::shared_ptr<const Picture> soundOn();
std::shared_ptr<const Picture> soundOff();

// Registers "StageOn" and "StageOff" as resources: the stage buttons load their
// pictures by those paths.
void registerStagePictures(Engine& engine);

}  // namespace sahm::flowpictures
