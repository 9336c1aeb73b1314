// The title screen "Main Menu": play, options (volume, vibration) and quit.
#pragma once

namespace sahm {

class Engine;
class TweenMainMenu;

// Builds the scene's objects and wires its menu, as the scene file would.
TweenMainMenu& buildMainMenuScene(Engine& engine);

// Registers the builder under "Main Menu".
void registerMainMenuScene(Engine& engine);

}  // namespace sahm
