// The online part of the game scene: lobby, room views, score table, result panels, chat and the online board menu.
#pragma once

namespace sahm {

class Demarage;
class GameObject;

// Builds the online panels under `root` (the scene's root, after the board and
// the menus, so they draw over them) and wires them into `demarage` and into
// the board's celebration, which is the winner's panel in a room.
void buildRoomPanels(GameObject& root, Demarage& demarage);

}  // namespace sahm
