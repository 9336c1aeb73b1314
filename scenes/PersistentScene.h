// The start scene "Persistent": global state, account screen, registration form, both loaders, update prompt.
#pragma once

namespace sahm {

class Engine;

// Builds the scene into `engine` as a scene file would: objects laid out on the
// portrait 1080 x 1920 canvas, components attached, references and buttons wired.
// The database and sign-in services come from gameServices(engine).
void buildPersistentScene(Engine& engine);

// Registers the builder under "Persistent".
void registerPersistentScene(Engine& engine);

}  // namespace sahm
