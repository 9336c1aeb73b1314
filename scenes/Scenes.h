// The scenes of the game, registered by name with an engine's scene manager.
#pragma once

namespace sahm {

class Engine;

// Registers the builder of every scene of the game ("Persistent", "Game", "Main Menu") with
// engine.scenes; the front-end then loads the start scene by name.
void registerScenes(Engine& engine);

}  // namespace sahm
