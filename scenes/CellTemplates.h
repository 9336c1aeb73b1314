// The cell templates of the board, one per resource path of the cell-code tables.
#pragma once

#include <string_view>

namespace sahm {

class Engine;
class GameObject;

// Registers every cell template ("CareauxHorLine/A", "CareauxHorLine/D&L1", ...)
// with the engine's resources; each is built on its first load.
void registerCellTemplates(Engine& engine);

// Fills a template root for one path of the tables.
void buildCellTemplate(GameObject& root, std::string_view templatePath);

}  // namespace sahm
