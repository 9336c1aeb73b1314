// The cell templates of the board, one per resource path of the cell-code tables.
#pragma once

#include <string_view>

namespace sahm {

class Engine;
class GameObject;

// The smallest clue text, in canvas units as drawn: 10 pixels in the default
// 540 x 960 window, more in a larger one.
constexpr float kSmallestClueSize = 20;
// The smallest a clue on the board is drawn, in window pixels at every window
// size: a landscape window scales the canvas down further than the phone's.
constexpr float kSmallestCluePixels = 10;

// Registers every cell template ("CareauxHorLine/A", "CareauxHorLine/D&L1", ...)
// with the engine's resources; each is built on its first load.
void registerCellTemplates(Engine& engine);

// Fills a template root for one path of the tables.
void buildCellTemplate(GameObject& root, std::string_view templatePath);

}  // namespace sahm
