// The board part of the game scene: board, answer preview, keyboard, celebration, result panel and their sounds.
#pragma once

namespace sahm {

class Demarage;
class Engine;
class GameObject;
class InstintiateCareaux;
class SolvedGridPanel;
class Tween_Winer;

struct BoardPart {
    GameObject* panel = nullptr;     // the board's panel (GrandChabakaPanel)
    InstintiateCareaux* board = nullptr;
    GameObject* preview = nullptr;   // TashihPanel
    GameObject* keyboard = nullptr;  // panelClavier
    GameObject* backspace = nullptr;
    Tween_Winer* winner = nullptr;
    SolvedGridPanel* solvedGrid = nullptr;  // the result panel of the day's, the week's and random grids
};

// Builds the board part under `parent` (a full-canvas object) and hands its
// panels, board and sounds to `demarage`. The keys are the letters of the
// setting "keyboard.letters", laid out from the right, then a backspace key.
BoardPart buildBoardPart(GameObject& parent, Demarage& demarage);

// A game scene that holds the controller and the board part: a root "Game"
// with the controller, its sound source and the board part under it. Registers
// the cell templates when the engine has none yet.
Demarage& buildBoardScene(Engine& engine);

}  // namespace sahm
