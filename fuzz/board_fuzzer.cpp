// A grid from the catalogue opened on the real board, with a progress record of
// its own: the build, the wiring, a check and the board cleared again.
#include "FuzzSupport.h"

#include "board/InstintiateCareaux.h"
#include "flow/Demarage.h"
#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Files.h"
#include "platform/engine/Settings.h"
#include "platform/ui/Layout.h"
#include "records/Catalogue.h"
#include "records/Progress.h"
#include "scenes/GameScene.h"

using namespace sahm;

namespace {

struct Board {
    Engine engine;
    Persistent* state = nullptr;
    InstintiateCareaux* board = nullptr;

    Board() {
        files::setDataFolder(fuzz::scratchFolder());
        settings() = Settings::load(files::assetsFolder() + "/settings.json");
        ui::install(engine);
        state = &engine.create("Persistent").AddComponent<Persistent>();
        board = buildBoardScene(engine).instintiateCareaux.get();
        engine.step(1.0 / 60);
    }
};

}  // namespace

// The input is a catalogue; its first grid is opened. A second object after a
// newline, when there is one, is the grid's progress record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    static Board* fixture = new Board;
    const std::string_view input = fuzz::text(data, size);
    const size_t newline = input.find('\n');
    Chabaka grid;
    if (!fromJson(input.substr(0, newline), grid)) return 0;
    // Boards are made of one object per cell; huge ones only measure patience.
    if (grid.TypeCareau.size() > 400) return 0;
    ChabakaInfo record;
    if (newline != std::string_view::npos) fromJson(input.substr(newline + 1), record);

    Persistent& state = *fixture->state;
    state.chabakaData.level.assign(1, Levels{{grid}});
    state.playerData.levelInfos.assign(1, LevelInfo{{record}});
    Demarage::shared(fixture->engine).LevelNumber = 0;
    Demarage::shared(fixture->engine).ChabakaNumber = 0;
    fixture->board->PortNormal();
    fixture->engine.step(1.0 / 60);
    fixture->engine.step(1.0 / 60);
    fixture->board->CalculeTotaleQuestionsCorrect();
    fixture->board->ClearBoard();
    fixture->engine.step(1.0 / 60);
    return 0;
}
