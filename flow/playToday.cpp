/*
 * Points the shared level and grid numbers at the final grid of the catalogue and opens the board
 * on it from the menu.
 */
#include "flow/playToday.h"

#include "flow/Demarage.h"
#include "flow/Persistent.h"
#include "flow/RdmPref.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace sahm {

void playToday::PlayToday() {
    if (setupToday()) Go();
}

bool playToday::setupToday() {
    Persistent* state = Persistent::instance(engine());
    const auto* levels = state ? &state->chabakaData.level : nullptr;
    if (!levels || levels->empty() || levels->back().chabaka.empty()) {
        Log::error("The grid of the day: the catalogue's last level holds no grid");
        return false;
    }
    Demarage::ClassWide& wide = Demarage::shared(engine());
    // Both numbers are zero-based: with 5 levels and 30 grids in the last, they become 4 and 29.
    // An empty last level is refused above, so neither goes below 0.
    wide.LevelNumber = int32_t(levels->size()) - 1;
    wide.ChabakaNumber = int32_t(levels->back().chabaka.size()) - 1;
    return true;
}

void playToday::Go() {
    if (Demarage* d = demarage.get()) openGridFromMenu(*d, Persistent::TypeChabaka::Today, menuPanel);
}

}  // namespace sahm
