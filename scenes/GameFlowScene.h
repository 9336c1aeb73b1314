// The game scene "Game" whole: the controller, the board part and the menus that lead to it.
#pragma once

#include <vector>

namespace sahm {

class AideManager;
class Demarage;
class Engine;
class GameObject;
class LevelSlider;
class PanZoom;
class Play_Random;
class RdmPref;
class ScrollMover;
class StageManager;
class playToday;
class playWeak;
struct BoardPart;

// One stage button per grid of a full level: grids 0 to 100.
inline constexpr int kStageButtons = 101;
inline constexpr int kLevelBlocks = 7;

struct FlowPanels {
    GameObject* menu = nullptr;          // Menu1
    GameObject* blocks = nullptr;        // TypeChabakaPanael
    GameObject* stages = nullptr;        // stagesPanel
    GameObject* boardMenu = nullptr;     // SettingMenu, on the board
    GameObject* settings = nullptr;      // Setting_Panel
    GameObject* hintPanel = nullptr;     // AideOuPanel
    GameObject* banner = nullptr;        // InfoToClickQuestion
    GameObject* rating = nullptr;        // Rating_Panel
    std::vector<LevelSlider*> levelBlocks;
    std::vector<StageManager*> stageButtons;
    ScrollMover* scroller = nullptr;
    RdmPref* opener = nullptr;
    PanZoom* zoom = nullptr;
    AideManager* hint = nullptr;
    playToday* today = nullptr;
    playWeak* week = nullptr;
    Play_Random* random = nullptr;
};

// Builds the main menu, the level blocks, the stage list, the board's menu and
// settings, the hint controls and the board opener around an existing board
// part, and wires them into `demarage`, as the scene file would.
FlowPanels buildFlowPanels(GameObject& root, Demarage& demarage, const BoardPart& board);

// Lays the palettes, fonts and highlight colours of the settings ("appearance.
// cellColours", "arrowColours", "letterColours" as lists of "#RRGGBB",
// "appearance.fonts", "highlightPink", "highlightGreen") over the scene's own.
void applyAppearanceSettings(Demarage& demarage);

// The whole game scene. Makes the advertising component when the game has none yet.
Demarage& buildGameScene(Engine& engine);

// Registers the builder under "Game".
void registerGameScene(Engine& engine);

}  // namespace sahm
