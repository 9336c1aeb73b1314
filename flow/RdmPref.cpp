/*
 * Turns the shared level and grid numbers into a running board. Outside the online mode, SetupPref
 * checks those numbers against both the catalogue and the player's progress, prepares a record on
 * first opening, and then enables the zoom and the board. openGridFromMenu is the path used by the
 * menu starters, while a stage button calls SetupPref itself.
 */
#include "flow/RdmPref.h"

#include "board/InstintiateCareaux.h"
#include "board/PanZoom.h"
#include "flow/Demarage.h"
#include "flow/Persistent.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/Controls.h"
#include "records/CellCodes.h"

namespace sahm {

// The letter slots and the total come from the same count, so 40 counted cells give 40 empty
// strings and a score of 0 out of 40.
void RdmPref::prepareRecord(ChabakaInfo& record, const Chabaka& grid) {
    const int32_t cells = CountAnswerCells(grid, true);
    record.CharactersSaved = std::vector<std::string>(size_t(cells));
    record.TotalCharacters = cells;
    record.TotalCorrectCharacters = 0;
}

void RdmPref::SetupPref() {
    Persistent* state = Persistent::instance(engine());
    if (!state) {
        Log::error("SetupPref: there is no global state to open a grid from");
        return;
    }
    const Demarage::ClassWide& wide = Demarage::shared(engine());
    if (state->typeChabaka == Persistent::TypeChabaka::OnLine) {
        state->Find_Current_ChabakaInfo();
        Demarage::show(Setting_Online, true);
        Demarage::show(Setting, false);
    } else {
        Demarage::show(Setting, true);
        Demarage::show(Setting_Online, false);
        const int32_t level = wide.LevelNumber, grid = wide.ChabakaNumber;
        auto& infos = state->playerData.levelInfos;
        const auto& levels = state->chabakaData.level;
        // The sign is tested before each cast, since a negative number would become a huge size_t,
        // and the level is proved in range before it is used as an index.
        const bool inCatalogue = level >= 0 && size_t(level) < levels.size() && grid >= 0 &&
                                 size_t(grid) < levels[level].chabaka.size();
        const bool inProgress =
            level >= 0 && size_t(level) < infos.size() && grid >= 0 && size_t(grid) < infos[level].chabakaInfos.size();
        if (!inCatalogue || !inProgress) {
            // The board would find nothing to show or nowhere to keep the letters.
            Log::error("SetupPref: grid " + std::to_string(grid) + " of level " + std::to_string(level) +
                       (inCatalogue ? " has no progress record" : " is not in the catalogue"));
            return;
        }
        // A reference into the player's progress, so a record prepared here stays there for the
        // stage list to score. An existing set of letters is left untouched.
        ChabakaInfo& record = infos[level].chabakaInfos[grid];
        if (!record.CharactersSaved) {
            chabaka = levels[level].chabaka[grid];
            prepareRecord(record, chabaka);
        }
        // This is a copy, taken after the preparation so that it includes the new slots.
        chabakaInfo = record;
    }

    Demarage::show(ChabakaPanel, true);
    if (Demarage* d = demarage.get()) Demarage::show(d->TashihPanel, false);
    InstintiateCareaux* board = instintiateCareaux.get();
    if (PanZoom* zoom = panZoom.get()) {
        zoom->setEnabled(true);
        zoom->ParentLocalScale = ParentLocalScale;
    }
    if (board) {
        board->setEnabled(true);
        board->We_Can_Show_Tween = We_Can_Show_Tween;
    }
    if (auto* scroll = GetComponent<ScrollRect>()) scroll->content = ChabakaPanel;
    // The board is laid out only once its flag and the scroll content are set, and the fit comes
    // last.
    if (board) board->PortNormal();
    if (PanZoom* zoom = panZoom.get()) zoom->FitBoard();
}

void openGridFromMenu(Demarage& d, Persistent::TypeChabaka type, const ObjectRef& menuPanel) {
    Persistent* state = Persistent::instance(d.engine());
    if (!state) return;
    // Set before SetupPref, which chooses between the online and the catalogue branch by it.
    state->typeChabaka = type;
    d.Setup_Home_Button();
    Demarage::show(d.GrandChabakaPanel, true);
    if (RdmPref* opener = d.rdmPref.get()) {
        // SetupPref hands this flag on to the board, so it is cleared first; otherwise the value
        // left by a stage button would carry over.
        opener->We_Can_Show_Tween = false;
        opener->SetupPref();
    }
    Demarage::show(menuPanel, false);
}

}  // namespace sahm
